// The error numbers the engine reports, each named once by what went wrong. Every report site
// uses these names; the texts behind the numbers come from the built-in table and the game's
// error-text file, so a number, once shipped, never changes its meaning.
//
// The first three digits give the class: 100 system, memory, pictures and object names; 101
// command arguments and objects; 104 files and packs; 105 data versions; 106 decompression;
// 107 and 108 expressions and variables; 160 expression types; 900 and 901 internal faults.
#pragma once

#include <cstdint>

namespace qv {

// --- System, memory, pictures, object names.
inline constexpr uint32_t kErrLibraryNotices = 100000;  // "/info": the dialog shows the notices
inline constexpr uint32_t kErrOutOfMemory = 100010;
inline constexpr uint32_t kErrUnknownFileType = 100030;    // command name, file name
inline constexpr uint32_t kErrBmpNotBitmap = 100070;       // a BMP that does not start with "BM"
inline constexpr uint32_t kErrBmpPixelOffset = 100080;     // pixel data before the headers' end
inline constexpr uint32_t kErrBmpCompressed = 100090;      // a compression the reader refuses
inline constexpr uint32_t kErrPictureSize = 100091;        // width or height above 8192, or none
inline constexpr uint32_t kErrBmpTopDown = 100092;         // a negative height
inline constexpr uint32_t kErrPngReaderSetup = 100200;     // the PNG reader could not start
inline constexpr uint32_t kErrJpegLoad = 100210;           // any failure of the JPEG loader
inline constexpr uint32_t kErrGifLoad = 100215;            // any failure of the GIF loader
inline constexpr uint32_t kErrPsdNotShown = 100220;        // PSD pictures are never shown
inline constexpr uint32_t kErrFolderMissing = 100230;      // a path names a folder that is absent
inline constexpr uint32_t kErrNoOrderKey = 100240;         // a new object without its order key
inline constexpr uint32_t kErrNoMenuCaption = 100260;      // a new menu item without its caption
inline constexpr uint32_t kErrBlankInPath = 100242;        // a blank where names allow none
inline constexpr uint32_t kErrCanvasHalfSize = 100243;     // only one of width and height
inline constexpr uint32_t kErrCanvasWithoutFile = 100244;  // a canvas size without a file
inline constexpr uint32_t kErrMaskSizeMismatch = 100310;   // a mask unlike its layer in size

// --- Command arguments and objects.
inline constexpr uint32_t kErrArgOutOfRange = 101000;    // command, argument, value, min, max
inline constexpr uint32_t kErrArgBelowMinimum = 101010;  // command, argument, value, min
inline constexpr uint32_t kErrArgNotColour = 101020;     // neither -1 nor a 24-bit colour
inline constexpr uint32_t kErrArgNotRgb = 101030;        // not below 0x1000000
inline constexpr uint32_t kErrTooManyElements = 101100;  // argument: 4000000
inline constexpr uint32_t kErrNoElements = 101110;
inline constexpr uint32_t kErrWrongVariableType = 101140;     // a text written as a number or back
inline constexpr uint32_t kErrNotWritable = 101150;           // a system variable that is read-only
inline constexpr uint32_t kErrArgAboveThree = 101210;         // command, argument, value, 3
inline constexpr uint32_t kErrArgNegative = 101220;           // command, argument, value
inline constexpr uint32_t kErrUnknownObject = 101230;         // an object path without a file
inline constexpr uint32_t kErrFontNumberTooHigh = 101240;     // command, argument, number, count
inline constexpr uint32_t kErrObjectNotFound = 101250;        // command name, path
inline constexpr uint32_t kErrFileForFolder = 101280;         // a file or share name for a folder
inline constexpr uint32_t kErrSwapWithRectangle = 101281;     // command, argument
inline constexpr uint32_t kErrRotateWithRectangle = 101282;   // command, argument
inline constexpr uint32_t kErrMosaicWithRectangle = 101283;   // command, argument
inline constexpr uint32_t kErrShuffleWithRectangle = 101284;  // command, argument
inline constexpr uint32_t kErrSourceIsFolder = 101291;        // command name, path
inline constexpr uint32_t kErrCopyWithoutSource = 101296;     // command, argument
inline constexpr uint32_t kErrSwapWithoutSource = 101297;     // command, argument
inline constexpr uint32_t kErrBlitWithoutSource = 101298;     // command, argument
inline constexpr uint32_t kErrFileForSoundFolder =
    101292;                                               // command name: a sound file for a folder
inline constexpr uint32_t kErrTaskPathIsFolder = 101293;  // command name, path
inline constexpr uint32_t kErrPointMissing = 101295;      // command, argument: x and y needed
inline constexpr uint32_t kErrTaskMissing = 101400;       // command name, path
inline constexpr uint32_t kErrTaskNotDeletable = 101420;  // command name: the main task
inline constexpr uint32_t kErrEmptyText = 101450;         // command name, argument name
inline constexpr uint32_t kErrMovieNoName = 101510;       // a movie played without a file name
inline constexpr uint32_t kErrMovieNotPlayed = 101520;    // the movie's back-end could not play it
inline constexpr uint32_t kErrBlockMismatch = 101300;     // a close or leave without its opening
inline constexpr uint32_t kErrTooDeep = 101600;           // a 64th block, loop or call

// --- Text.
inline constexpr uint32_t kErrMessageTextFull = 102000;   // an append past the block's limit
inline constexpr uint32_t kErrValueTextTooLong = 102030;  // a value text above 1024 bytes
inline constexpr uint32_t kErrFontCreate = 102040;        // a slot's font could not be made
inline constexpr uint32_t kErrSnapshotScript = 102130;  // command name, a script name no script has

// --- Files and packs.
inline constexpr uint32_t kErrFileUnreadable = 104010;      // file name
inline constexpr uint32_t kErrFileNoMemory = 104030;        // no memory to hold the file's bytes
inline constexpr uint32_t kErrFileMissing = 104060;         // no data source has the name
inline constexpr uint32_t kErrPackEntryDamaged = 104100;    // pack name, file name
inline constexpr uint32_t kErrTooManyFolders = 104110;      // the pack search's folder limit
inline constexpr uint32_t kErrFoldersTooDeep = 104111;      // the pack search's depth limit
inline constexpr uint32_t kErrPackVersion = 104120;         // an old or damaged pack index
inline constexpr uint32_t kErrTooManyPacks = 104130;        // argument: the limit
inline constexpr uint32_t kErrTooManyPackEntries = 104140;  // argument: the limit
inline constexpr uint32_t kErrDuplicatePackEntry = 104150;  // a name in two ordinary packs

// --- Data versions, decompression.
inline constexpr uint32_t kErrDataVersion = 105000;           // compiled scripts of another version
inline constexpr uint32_t kErrDisplayChangeRefused = 105210;  // full screen: the mode switch failed
inline constexpr uint32_t kErrInflateNoMemory = 106010;       // zlib failed other than on the data

// --- Expressions and variables.
inline constexpr uint32_t kErrIndexBeyondDimension = 107010;
inline constexpr uint32_t kErrDerefIndexCount = 107020;       // wrong number of indices
inline constexpr uint32_t kErrVariableOutsideTable = 108010;  // a variable number past the table
inline constexpr uint32_t kErrLoopEndOutside = 108120;        // a loop end with no loop open
inline constexpr uint32_t kErrLabelMissing = 108180;          // a label text that names no label
inline constexpr uint32_t kErrConvertSameKind = 108200;       // two numbers or two texts to convert
inline constexpr uint32_t kErrNotANumber = 108210;            // a text that is not a number
inline constexpr uint32_t kErrTextOpOnNumber = 108220;        // a text operation on a number
inline constexpr uint32_t kErrDerefType = 108230;             // a reference to the wrong type
inline constexpr uint32_t kErrTextNumberMixed = 160010;       // a text where a number belongs
inline constexpr uint32_t kErrCutStart = 120010;              // a cut starting beyond the text
inline constexpr uint32_t kErrCutCount = 120020;              // a cut running beyond the text
inline constexpr uint32_t kErrRemoveStart = 120110;           // a removal starting beyond the text
inline constexpr uint32_t kErrRemoveCount = 120120;           // a removal running beyond the text

// --- Save data (all fatal with the script prefix).
inline constexpr uint32_t kErrSaveOpenFailed = 102100;     // command, argument name, file
inline constexpr uint32_t kErrSaveDnoMissing = 102110;     // command, argument name
inline constexpr uint32_t kErrSaveTypeMismatch = 102120;   // command, declaring command
inline constexpr uint32_t kErrSaveWriteFailed = 102140;    // command, file, errno, its text
inline constexpr uint32_t kErrSaveNameHasFolder = 102150;  // a save name holding '\' or '/'
inline constexpr uint32_t kErrSaveNameTooLong = 102160;    // a save name above 32 bytes
inline constexpr uint32_t kErrDnoFilled = 102170;          // command, argument name, DNO
inline constexpr uint32_t kErrSaveNotSaveFile = 108030;    // bad magic, or damaged records
inline constexpr uint32_t kErrSaveVersion = 108040;
inline constexpr uint32_t kErrSaveImageIntoVariable = 108050;
inline constexpr uint32_t kErrSavedTooLarge = 108070;          // above 40,000,000 bytes
inline constexpr uint32_t kErrSaveWholeMismatch = 108080;      // whole against element
inline constexpr uint32_t kErrSaveDimensionMismatch = 108090;  // sizes or byte count differ
inline constexpr uint32_t kErrSaveVariableIntoImage = 108100;
inline constexpr uint32_t kErrSavedImageDamaged = 108110;  // record not 1600, pixels short

// --- Sound (not fatal: the game goes on).
inline constexpr uint32_t kErrSoundCooperativeLevel = 110010;  // the device refused the window
inline constexpr uint32_t kErrSoundRingFull = 110200;          // 1023 commands still outstanding

// --- Internal faults: damaged compiled data or a state the engine should never reach.
inline constexpr uint32_t kErrInternal = 900000;             // e.g. running off a script's end
inline constexpr uint32_t kErrBadMessageOp = 900010;         // a message op of no meaning
inline constexpr uint32_t kErrNoObjectPath = 900020;         // an object made without a path
inline constexpr uint32_t kErrDamagedExpression = 900030;    // an opcode without a handler
inline constexpr uint32_t kErrInflateBuffer = 900040;        // inflated data larger than stored
inline constexpr uint32_t kErrUndefinedCommand = 900050;     // a code without a command
inline constexpr uint32_t kErrBadVariableNumber = 900070;    // in the compiled definitions
inline constexpr uint32_t kErrConfigTitleTooLong = 901000;   // the configured window title
inline constexpr uint32_t kErrConfigBadValue = 901020;       // a configured size or switch
inline constexpr uint32_t kErrScriptNumberOutside = 901030;  // in the compiled script list
inline constexpr uint32_t kErrPackOpen = 901040;             // pack name

// --- The window commands.
inline constexpr uint32_t kErrWindowArgRefused = 101310;  // command, argument, value
inline constexpr uint32_t kErrWindowNeedsTitle = 101320;  // command name: a new window's title
inline constexpr uint32_t kErrHideMainWindow = 101330;    // command, argument, value

}  // namespace qv
