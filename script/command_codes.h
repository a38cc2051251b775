// Command codes and argument ids: the numbers a compiled script names its commands and their
// arguments by. The engine's handlers, the script loader and our script writer all take them from
// here, so a code or an id is written down once.
//
// A compiled instruction names its command by a code 0..118. Each command is named as its handler
// is (kCmdCodeCgSet for CmdCgSet); codes without a command (17-20, 30-42, 60, 83, 111-118) have no
// name and run CmdUndefined. An argument record names its argument by an id, the position of the
// argument in the command's definition; the enum of each command gives those positions names, and
// ends with the number of arguments the command defines.
#pragma once

#include <cstdint>

namespace qv {

inline constexpr uint8_t kCommandCodes = 119;  // codes 0..118

enum CommandCode : uint8_t {
  kCmdCodeArgsOnly0 = 0,
  kCmdCodeCgSet = 1,
  kCmdCodeCgProcess = 2,
  kCmdCodeCgDelete = 3,
  kCmdCodeCgInfo = 4,
  kCmdCodeClipboardSet = 5,
  kCmdCodeClipboardGet = 6,
  kCmdCodeArgsOnly7 = 7,
  kCmdCodeLoadTextArray = 8,
  kCmdCodeNoOp = 9,
  kCmdCodeDialog = 10,
  kCmdCodeElse = 11,
  kCmdCodeEmote = 12,
  kCmdCodeEmoteInfo = 13,
  kCmdCodeEndProgram = 14,
  kCmdCodeEnableCommands = 15,
  kCmdCodeArgsOnly16 = 16,
  kCmdCodeFile = 21,
  kCmdCodeFileQuery = 22,
  kCmdCodeFlashOpen = 23,
  kCmdCodeFlashClose = 24,
  kCmdCodeFlashInfo = 25,
  kCmdCodeVarDeclareFloat = 26,
  kCmdCodeTextAttr = 27,
  kCmdCodeTextInfo = 28,
  kCmdCodeFrameRate = 29,
  kCmdCodeJump = 43,
  kCmdCodeGosub = 44,
  kCmdCodeIf = 45,
  kCmdCodeIfBranchEnd = 46,
  kCmdCodeIfBreak = 47,
  kCmdCodeIfContinue = 48,
  kCmdCodeIfEnd = 49,
  kCmdCodeMouse = 50,
  kCmdCodeVarDeclareInt = 51,
  kCmdCodeNoOp52 = 52,
  kCmdCodeLabelExists = 53,
  kCmdCodeLet = 54,
  kCmdCodeSaveDataLoad = 55,
  kCmdCodeLoopBegin = 56,
  kCmdCodeLoopBreak = 57,
  kCmdCodeLoopContinue = 58,
  kCmdCodeLoopEnd = 59,
  kCmdCodeMath = 61,
  kCmdCodeParamBlockTransform = 62,
  kCmdCodeMenuItemDefine = 63,
  kCmdCodeMenuPopup = 64,
  kCmdCodeMenuItemDelete = 65,
  kCmdCodeMenuItemQuery = 66,
  kCmdCodeArgsOnly67 = 67,
  kCmdCodeArgsOnly68 = 68,
  kCmdCodeArgsOnly69 = 69,
  kCmdCodeCursor = 70,
  kCmdCodeMoviePlay = 71,
  kCmdCodeMovieStop = 72,
  kCmdCodeMovieQuery = 73,
  kCmdCodeArgsOnly74 = 74,
  kCmdCodeNoOp75 = 75,
  kCmdCodeRegistryRead = 76,
  kCmdCodeReturn = 77,
  kCmdCodeNoOp78 = 78,
  kCmdCodeTextBlockEnd = 79,
  kCmdCodeNoOp80 = 80,
  kCmdCodeNoOp81 = 81,
  kCmdCodeNoOp82 = 82,
  kCmdCodeSaveData = 84,
  kCmdCodeDnoFreeAll = 85,
  kCmdCodeArgsOnly86 = 86,
  kCmdCodeSoundSet = 87,
  kCmdCodeSoundDelete = 88,
  kCmdCodeSoundInfo = 89,
  kCmdCodeVarDeclareString = 90,
  kCmdCodeScreenSettings = 91,
  kCmdCodeScriptListQuery = 92,
  kCmdCodeTaskStart = 93,
  kCmdCodeTaskDelete = 94,
  kCmdCodeTaskQuery = 95,
  kCmdCodeTextWindowSet = 96,
  kCmdCodeTextWindowQuery = 97,
  kCmdCodeTrayIcon = 98,
  kCmdCodeArgsOnly99 = 99,
  kCmdCodeVarOperation = 100,
  kCmdCodeVarInfo = 101,
  kCmdCodeWait = 102,
  kCmdCodeWindowControl = 103,
  kCmdCodeWindowHide = 104,
  kCmdCodeWindowInfo = 105,
  kCmdCodeAppendText = 106,
  kCmdCodeFrameSequence = 107,
  kCmdCodeFrameSequenceFree = 108,
  kCmdCodeFrameSequenceInfo = 109,
  kCmdCodeAppendValueText = 110,
};

// --- Argument ids.

// The argument-only commands: a value, a second value with the command's own range check, a text.
enum ArgsOnlyArg : uint8_t {
  kArgsOnlyValue = 0,
  kArgsOnlyChecked = 1,
  kArgsOnlyText = 2,
  kArgsOnlyArgCount = 3,
};

// The image set command. Ids 9 to 11, 29, 36 and 42 have no effect; they keep the others in place.
enum CgSetArg : uint8_t {
  kCgSetName = 0,
  kCgSetNumber = 1,
  kCgSetVisible = 2,
  kCgSetOpacity = 3,
  kCgSetX = 4,
  kCgSetY = 5,
  kCgSetOrder = 6,
  kCgSetWidth = 7,
  kCgSetHeight = 8,
  kCgSetReserved9 = 9,
  kCgSetReserved10 = 10,
  kCgSetReserved11 = 11,
  kCgSetTextureUpload = 12,
  kCgSetReadBack = 13,
  kCgSetRenderNow = 14,
  kCgSetSubpixelX = 15,
  kCgSetSubpixelY = 16,
  kCgSetZoomX = 17,
  kCgSetZoomY = 18,
  kCgSetRotationY = 19,
  kCgSetRotationX = 20,
  kCgSetRotationZ = 21,
  kCgSetCentreX = 22,
  kCgSetCentreY = 23,
  kCgSetEmoteOriginX = 24,
  kCgSetEmoteOriginY = 25,
  kCgSetSpare = 26,
  kCgSetEmoteSaturation = 27,
  kCgSetEmoteColour = 28,
  kCgSetReserved29 = 29,
  kCgSetSecondLayer = 30,
  kCgSetSecondLayerFade = 31,
  kCgSetKeepBuffer = 32,
  kCgSetFile = 33,
  kCgSetShare = 34,
  kCgSetAlphaSource = 35,
  kCgSetReserved36 = 36,
  kCgSetMaskOpacity = 37,
  kCgSetMaskPath = 38,
  kCgSetMaskNumber = 39,
  kCgSetSoftness = 40,
  kCgSetBlendMode = 41,
  kCgSetReserved42 = 42,
  kCgSetUserValue1 = 43,
  kCgSetUserValue2 = 44,
  kCgSetArgCount = 45,
};

// The picture command: which operation runs is decided by which ids are given (two chains, the
// first given id of each wins). Names 0..3 and numbers 4..7 name the picture T and the sources
// S1..S3; p1 and p2 are raw expressions the handler evaluates itself.
enum CgProcessArg : uint8_t {
  kCgProcessName = 0,
  kCgProcessSource1 = 1,
  kCgProcessSource2 = 2,
  kCgProcessSource3 = 3,
  kCgProcessNumber = 4,
  kCgProcessSource1Number = 5,
  kCgProcessSource2Number = 6,
  kCgProcessSource3Number = 7,
  kCgProcessReserved8 = 8,
  kCgProcessP1 = 9,
  kCgProcessP2 = 10,
  kCgProcessText = 11,
  kCgProcessX0 = 12,
  kCgProcessY0 = 13,
  kCgProcessX1 = 14,
  kCgProcessY1 = 15,
  kCgProcessWidth = 16,
  kCgProcessHeight = 17,
  kCgProcessSourceX0 = 18,  // hundredths of a pixel
  kCgProcessSourceY0 = 19,
  kCgProcessSourceX1 = 20,
  kCgProcessSourceY1 = 21,
  kCgProcessWidth100 = 22,
  kCgProcessHeight100 = 23,
  kCgProcessScaleNearest = 24,
  kCgProcessScaleFiltered = 25,  // mode 20 + value
  kCgProcessScaleBicubic = 26,   // mode 30 + value
  kCgProcessScaleSupersampled = 27,
  kCgProcessScaleLanczos = 28,
  kCgProcessRotate = 29,  // mode 10 + value
  kCgProcessReserved30 = 30,
  kCgProcessSaturation = 31,
  kCgProcessColourBalance = 32,
  kCgProcessSepia = 33,
  kCgProcessBlit = 34,
  kCgProcessBlitBlend = 35,
  kCgProcessMix = 36,
  kCgProcessWipe = 37,
  kCgProcessDiff = 38,
  kCgProcessSame = 39,
  kCgProcessTrim = 40,
  kCgProcessResize = 41,
  kCgProcessBrightness = 42,
  kCgProcessThreshold = 43,
  kCgProcessFlip = 44,
  kCgProcessMirror = 45,
  kCgProcessMosaic = 46,
  kCgProcessBlur = 47,
  kCgProcessBlurRows = 48,
  kCgProcessBlurColumns = 49,
  kCgProcessBlurRunning = 50,
  kCgProcessShadow = 51,
  kCgProcessShadowOrBlur = 52,
  kCgProcessShuffle = 53,
  kCgProcessWaveRows = 54,
  kCgProcessWaveColumns = 55,
  kCgProcessWave = 56,
  kCgProcessNegative = 57,
  kCgProcessFill = 58,
  kCgProcessFillAlpha = 59,
  kCgProcessFillArgb = 60,
  kCgProcessSwirl = 61,
  kCgProcessFontSlot = 62,
  kCgProcessDrawText = 63,
  kCgProcessCopy = 64,
  kCgProcessMove = 65,
  kCgProcessSwap = 66,
  kCgProcessSwapAll = 67,
  kCgProcessPasteD3D = 68,
  kCgProcessCaptureD3D = 69,
  kCgProcessArgCount = 70,
};

// The picture delete command: a picture or a folder with everything in it.
enum CgDeleteArg : uint8_t { kCgDeleteName = 0, kCgDeleteNumber = 1, kCgDeleteArgCount = 2 };
// The picture query command: the first given selector (ids 2..29) decides what is written into
// the variable of kCgInfoResult.
enum CgInfoArg : uint8_t {
  kCgInfoName = 0,
  kCgInfoNumber = 1,
  kCgInfoExists = 2,
  kCgInfoVisible = 3,
  kCgInfoOpacity = 4,
  kCgInfoX = 5,
  kCgInfoY = 6,
  kCgInfoOrder = 7,
  kCgInfoReserved8 = 8,
  kCgInfoMaskOpacity = 9,
  kCgInfoMaskPath = 10,
  kCgInfoSoftness = 11,
  kCgInfoBlendMode = 12,
  kCgInfoWidth = 13,
  kCgInfoHeight = 14,
  kCgInfoSubpixelX = 15,
  kCgInfoSubpixelY = 16,
  kCgInfoZoomX = 17,
  kCgInfoZoomY = 18,
  kCgInfoEmoteOriginX = 19,
  kCgInfoEmoteOriginY = 20,
  kCgInfoSpare = 21,
  kCgInfoKind = 22,
  kCgInfoWindowColour = 23,  // the value names the window (cut to 0..3)
  kCgInfoWindowAlpha = 24,
  kCgInfoWindowArgb = 25,
  kCgInfoPixelColour = 26,
  kCgInfoVisibleEdge = 27,  // x selects 1 top, 2 bottom, 3 left, 4 right
  kCgInfoUserValue1 = 28,
  kCgInfoUserValue2 = 29,
  kCgInfoResult = 30,
  kCgInfoPointX = 31,
  kCgInfoPointY = 32,
  kCgInfoArgCount = 33,
};

// The frame-sequence commands: a file of JPEG frames loaded into a picture (id 2) and frame N of
// it shown (id 3); freed; asked about (the first given of ids 3..6 into the variable of id 2).
enum FrameSequenceArg : uint8_t {
  kFrameSequenceName = 0,
  kFrameSequenceNumber = 1,
  kFrameSequenceFile = 2,
  kFrameSequenceFrame = 3,
  kFrameSequenceArgCount = 4,
};
enum FrameSequenceFreeArg : uint8_t {
  kFrameSequenceFreeName = 0,
  kFrameSequenceFreeNumber = 1,
  kFrameSequenceFreeArgCount = 2,
};
enum FrameSequenceInfoArg : uint8_t {
  kFrameSequenceInfoName = 0,
  kFrameSequenceInfoNumber = 1,
  kFrameSequenceInfoResult = 2,
  kFrameSequenceInfoCount = 3,
  kFrameSequenceInfoValue1 = 4,
  kFrameSequenceInfoValue2 = 5,
  kFrameSequenceInfoValue3 = 6,
  kFrameSequenceInfoArgCount = 7,
};
// The E-mote command: timelines, option, switch, parameters and variables of an E-mote layer's
// player. Without an object number the option and the parameters go to every player.
enum EmoteArg : uint8_t {
  kEmoteName = 0,
  kEmoteNumber = 1,
  kEmoteOption = 2,
  kEmoteReserved3 = 3,
  kEmoteSwitch = 4,
  kEmoteParam1 = 5,  // 1/256
  kEmoteParam2 = 6,
  kEmoteParam3 = 7,
  kEmoteCall = 8,  // 0: ordinal 236; other values: ordinal 235 with ids 9..13
  kEmoteCallValue1 = 9,
  kEmoteCallValue2 = 10,
  kEmoteCallValue3 = 11,
  kEmoteCallValue4 = 12,
  kEmoteCallValue5 = 13,
  kEmoteReset = 14,  // 1: ordinal 253
  kEmoteTimeline = 15,
  kEmoteStart = 16,  // 1 main, 2 blend
  kEmoteStop = 17,   // 1 main, 2 blend
  kEmoteMilliseconds = 18,
  kEmoteBlendRatio = 19,  // percent
  kEmoteNames = 20,       // a string array
  kEmoteValues = 21,      // a double array
  kEmoteCount = 22,
  kEmoteVariableList = 23,
  kEmoteArgCount = 24,
};
// The E-mote query command: the first given of ids 4..7 is written into the id 3 variable.
enum EmoteInfoArg : uint8_t {
  kEmoteInfoName = 0,
  kEmoteInfoNumber = 1,
  kEmoteInfoLabel = 2,  // a timeline name
  kEmoteInfoResult = 3,
  kEmoteInfoSwitch = 4,
  kEmoteInfoPlaying = 5,
  kEmoteInfoHasTimeline = 6,
  kEmoteInfoVariables = 7,
  kEmoteInfoArgCount = 8,
};

// The sound command: a sound (or folder) of the sound tree and what to do with it.
enum SoundSetArg : uint8_t {
  kSoundSetName = 0,
  kSoundSetEnabled = 1,
  kSoundSetFile = 2,
  kSoundSetPlay = 3,   // 1 play (ramp up to the volume); any other value fade out and stop
  kSoundSetPause = 4,  // 1 pause; any other value resume
  kSoundSetTime = 5,   // ms of the ramp of kSoundSetPlay
  kSoundSetStart = 6,
  kSoundSetLoopStart = 7,
  kSoundSetLoopEnd = 8,
  kSoundSetRepeat = 9,  // 0 endless, n passes
  kSoundSetVolume = 10,
  kSoundSetPan = 11,
  kSoundSetSpeed = 12,
  kSoundSetArgCount = 13,
};
enum SoundDeleteArg : uint8_t { kSoundDeleteName = 0, kSoundDeleteArgCount = 1 };
// The sound query command: one property (ids 1..22) into the variable of kSoundInfoResult.
enum SoundInfoArg : uint8_t {
  kSoundInfoName = 0,
  kSoundInfoHasFile = 1,
  kSoundInfoEnabled = 2,
  kSoundInfoSounding = 3,
  kSoundInfoPaused = 4,
  kSoundInfoVolume = 5,
  kSoundInfoPan = 6,
  kSoundInfoSpeed = 7,
  kSoundInfoFile = 8,
  kSoundInfoKind = 9,
  kSoundInfoStart = 10,
  kSoundInfoLoopStart = 11,
  kSoundInfoLoopEnd = 12,
  kSoundInfoRepeat = 13,
  kSoundInfoPasses = 14,
  kSoundInfoPosition = 15,
  kSoundInfoLength = 16,
  kSoundInfoChannels = 17,
  kSoundInfoBits = 18,
  kSoundInfoRate = 19,
  kSoundInfoLevelLeft = 20,
  kSoundInfoLevelRight = 21,
  kSoundInfoForm = 22,
  kSoundInfoResult = 23,
  kSoundInfoArgCount = 24,
};

// Conditional blocks. The targets are instruction indices the writer stores in the records'
// length fields; they are never evaluated.
enum IfArg : uint8_t { kIfCondition = 0, kIfNext = 1, kIfEnd = 2, kIfArgCount = 3 };
enum ElseArg : uint8_t { kElseCondition = 0, kElseNext = 1, kElseArgCount = 2 };
// Leave and retry (IfBreak, IfContinue), break and continue (LoopBreak, LoopContinue): how many
// blocks or loops, 1 when not given.
enum LeaveArg : uint8_t { kLeaveCount = 0, kLeaveArgCount = 1 };
enum LoopBeginArg : uint8_t { kLoopBeginCount = 0, kLoopBeginEnd = 1, kLoopBeginArgCount = 2 };

enum JumpArg : uint8_t { kJumpLabel = 0, kJumpArgCount = 1 };

// A call carries the label and up to 16 integer, 16 double and 16 text parameters; a return up
// to 16 values of each kind. Value i of a kind has the id first-of-its-kind + i - 1.
inline constexpr uint8_t kCallValuesPerKind = 16;
enum GosubArg : uint8_t {
  kGosubLabel = 0,
  kGosubFirstInt = 1,
  kGosubFirstDouble = kGosubFirstInt + kCallValuesPerKind,
  kGosubFirstText = kGosubFirstDouble + kCallValuesPerKind,
  kGosubArgCount = kGosubFirstText + kCallValuesPerKind,
};
enum ReturnArg : uint8_t {
  kReturnFirstInt = 0,
  kReturnFirstDouble = kReturnFirstInt + kCallValuesPerKind,
  kReturnFirstText = kReturnFirstDouble + kCallValuesPerKind,
  kReturnArgCount = kReturnFirstText + kCallValuesPerKind,
};

enum WaitArg : uint8_t { kWaitFrames = 0, kWaitMs = 1, kWaitArgCount = 2 };

// Assignment: the target variable (evaluated only to name it) and the value.
enum LetArg : uint8_t { kLetTarget = 0, kLetValue = 1, kLetArgCount = 2 };
// The three declaration commands (VarDeclareInt, VarDeclareFloat, VarDeclareString): the
// variable with its new sizes, and the value every element gets.
enum VarDeclareArg : uint8_t {
  kVarDeclareVariable = 0,
  kVarDeclareValue = 1,
  kVarDeclareArgCount = 2
};

// Tasks beside the main task. Start: ids 4..13 are integer parameters 1..10, 14..23 double
// parameters 1..10; ids 24..33 and 36 are not used.
enum TaskStartArg : uint8_t {
  kTaskStartPath = 0,
  kTaskStartRunA = 1,
  kTaskStartRunB = 2,
  kTaskStartOrder = 3,
  kTaskStartFirstInt = 4,
  kTaskStartFirstDouble = 14,
  kTaskStartLabel = 34,
  kTaskStartSnapshot = 35,
  kTaskStartRerun = 37,
  kTaskStartArgCount = 38,
};
enum TaskDeleteArg : uint8_t { kTaskDeletePath = 0, kTaskDeleteArgCount = 1 };
// The task query: the first given id of 2..19 (in the query's own order) is answered.
enum TaskQueryArg : uint8_t {
  kTaskQueryPath = 0,
  kTaskQueryOutput = 1,
  kTaskQueryExists = 2,
  kTaskQueryRunA = 3,
  kTaskQueryRunB = 4,
  kTaskQueryOrder = 5,
  kTaskQueryScriptName = 6,
  kTaskQueryScript = 7,
  kTaskQueryLine = 8,
  kTaskQueryOuterScriptName = 9,
  kTaskQueryOuterScript = 10,
  kTaskQueryOuterLine = 11,
  kTaskQueryTextWord1 = 12,
  kTaskQueryTextWord2 = 13,
  kTaskQueryReserved14 = 14,
  kTaskQueryReserved15 = 15,
  kTaskQueryBlockDepth = 16,
  kTaskQueryCallDepth = 17,
  kTaskQueryLoopDepth = 18,
  kTaskQuerySnapshot = 19,
  kTaskQueryArgCount = 20,
};

enum LabelExistsArg : uint8_t {
  kLabelExistsName = 0,
  kLabelExistsOutput = 1,
  kLabelExistsTest = 2,
  kLabelExistsArgCount = 3
};
// Operations on variable A (id 0) and B (id 1). Ids 17..28 are the reset's attribute switches:
// 17..20 integers of attributes 1..4, 21..24 doubles, 25..28 texts.
enum VarOperationArg : uint8_t {
  kVarOpA = 0,
  kVarOpB = 1,
  kVarOpRemove = 2,
  kVarOpCut = 3,
  kVarOpStart = 4,
  kVarOpCount = 5,
  kVarOpConvert = 6,
  kVarOpUpper = 7,
  kVarOpUpperWide = 8,
  kVarOpLower = 9,
  kVarOpLowerWide = 10,
  kVarOpWiden = 11,
  kVarOpNarrow = 12,
  kVarOpResize = 13,
  kVarOpInsert = 14,
  kVarOpDelete = 15,
  kVarOpReset = 16,
  kVarOpFirstResetInt = 17,
  kVarOpFirstResetDouble = 21,
  kVarOpFirstResetText = 25,
  kVarOpArgCount = 29,
};
enum VarInfoArg : uint8_t {
  kVarInfoSubject = 0,
  kVarInfoOutput = 1,
  kVarInfoType = 2,
  kVarInfoCharWidth = 3,
  kVarInfoDimensionCount = 4,
  kVarInfoFirstDimension = 5,  // 5..12: dimensions 1..8
  kVarInfoLength = 13,
  kVarInfoSearch = 14,
  kVarInfoSearchInt = 15,
  kVarInfoSearchDouble = 16,
  kVarInfoSearchText = 17,
  kVarInfoSearchFrom = 18,
  kVarInfoArgCount = 19,
};

// The text style of a font slot (slot 0 is also the message text's style). Ids 4 to 11 take an
// operator.
enum TextAttrArg : uint8_t {
  kTextAttrSlot = 0,
  kTextAttrFontNumber = 1,  // counted from 1
  kTextAttrFaceName = 2,
  kTextAttrAntialias = 3,
  kTextAttrColour = 4,
  kTextAttrSecondColour = 5,
  kTextAttrGradientMode = 6,
  kTextAttrRotation = 7,
  kTextAttrBlend = 8,
  kTextAttrSize = 9,
  kTextAttrLineHeight = 10,
  kTextAttrBold = 11,
  kTextAttrArgCount = 12,
};

// Reads one style value, font property or character size into the output variable. Id 16 is not
// used.
enum TextInfoArg : uint8_t {
  kTextInfoFontNumber = 0,  // the font that ids 1 and 13 read; the slot's own when not given
  kTextInfoFaceName = 1,
  kTextInfoAntialias = 2,
  kTextInfoColour = 3,
  kTextInfoSecondColour = 4,
  kTextInfoGradientMode = 5,
  kTextInfoRotation = 6,
  kTextInfoBlend = 7,
  kTextInfoSize = 8,
  kTextInfoLineHeight = 9,
  kTextInfoBold = 10,
  kTextInfoFontCount = 11,
  kTextInfoZero = 12,
  kTextInfoScriptFlag = 13,
  kTextInfoCharWidth = 14,
  kTextInfoCharHeight = 15,
  kTextInfoReserved16 = 16,
  kTextInfoText = 17,  // the text whose first character ids 14 and 15 measure
  kTextInfoOutput = 18,
  kTextInfoArgCount = 19,
};

// The text window: its layer, keys, speed, control ops and block-end switches.
enum TextWindowSetArg : uint8_t {
  kTextWindowLayer = 0,
  kTextWindowDisplayOn = 1,
  kTextWindowFirstKey = 2,  // ids 2..9: the eight message keys
  kTextWindowSpeed = 10,
  kTextWindowNewLine = 11,
  kTextWindowNewPage = 12,
  kTextWindowNewLineAlt = 13,
  kTextWindowNewPageAlt = 14,
  kTextWindowWaitKey = 15,
  kTextWindowEndBlock = 16,
  kTextWindowNewLineAtEnd = 17,
  kTextWindowNewPageAtEnd = 18,
  kTextWindowWaitAtEnd = 19,
  kTextWindowSetArgCount = 20,
};

// Reads one text window setting into the output variable. Id 0 is not used.
enum TextWindowQueryArg : uint8_t {
  kTextQueryReserved0 = 0,
  kTextQueryDisplayOn = 1,
  kTextQueryPenX = 2,
  kTextQueryPenY = 3,
  kTextQueryWaitingForKey = 4,
  kTextQueryNewLineAtEnd = 5,
  kTextQueryNewPageAtEnd = 6,
  kTextQueryWaitAtEnd = 7,
  kTextQueryOutput = 8,
  kTextWindowQueryArgCount = 9,
};

// Reads one property of a game window into the output variable. Id 9 is not used.
enum WindowInfoArg : uint8_t {
  kWindowInfoWindow = 0,
  kWindowInfoOutput = 1,
  kWindowInfoExists = 2,
  kWindowInfoOpacity = 3,
  kWindowInfoShown = 4,
  kWindowInfoActive = 5,
  kWindowInfoTitle = 6,
  kWindowInfoX = 7,
  kWindowInfoY = 8,
  kWindowInfoReserved9 = 9,
  kWindowInfoWidth = 10,
  kWindowInfoHeight = 11,
  kWindowInfoClientWidth = 12,
  kWindowInfoClientHeight = 13,
  kWindowInfoDisplayDevice = 14,
  kWindowInfoFullScreen = 15,
  kWindowInfoMaximized = 16,
  kWindowInfoMinimized = 17,
  kWindowInfoArgCount = 18,
};

// The literal text appended as it stands in the expression pool; the value appended as the text of
// its number or string, evaluated by the handler.
// The input switches: keyboard polling, joystick polling, the mouse (0 also hides the cursor).
enum MouseArg : uint8_t {
  kMouseKeyboard = 0,
  kMouseJoystick = 1,
  kMouseCursor = 2,
  kMouseArgCount = 3
};
enum AppendTextArg : uint8_t { kAppendTextText = 0, kAppendTextArgCount = 1 };
enum AppendValueTextArg : uint8_t { kAppendValueValue = 0, kAppendValueArgCount = 1 };

// Save data: file name, memory slot (or 99999), DNO, variable, image object and its number; the
// save command's ids 6..17 are the variable groups, 6 + 4 x (type - 1) + (attribute - 1).
enum SaveDataArg : uint8_t {
  kSaveDataFile = 0,
  kSaveDataSlot = 1,
  kSaveDataDno = 2,
  kSaveDataVariable = 3,
  kSaveDataImage = 4,
  kSaveDataImageNumber = 5,
  kSaveDataFirstGroup = 6,
  kSaveDataLoadArgCount = 6,
  kSaveDataArgCount = 18
};

// The math command: the output element, the operands (evaluated by the command itself) and a
// text; ids 4..21 choose the function, the first given in the command's own order winning.
enum MathArg : uint8_t {
  kMathOutput = 0,
  kMathX = 1,
  kMathY = 2,
  kMathText = 3,
  kMathSin = 4,
  kMathAsin = 5,
  kMathSinh = 6,
  kMathCos = 7,
  kMathAcos = 8,
  kMathCosh = 9,
  kMathTan = 10,
  kMathAtan = 11,
  kMathAtan2 = 12,
  kMathTanh = 13,
  kMathSqrt = 14,
  kMathAbs = 15,
  kMathExp = 16,
  kMathLog = 17,
  kMathLog10 = 18,
  kMathPow = 19,
  kMathRandom = 20,
  kMathCrc32 = 21,
  kMathArgCount = 22,
};

// The parameter-block transform: an integer array and a double array variable.
enum ParamBlockTransformArg : uint8_t {
  kParamBlockInts = 0,
  kParamBlockDoubles = 1,
  kParamBlockTransformArgCount = 2,
};

// The clipboard: id 0 must be given (its value is not read); the text to put there, or the string
// element that receives the clipboard's text.
enum ClipboardArg : uint8_t { kClipboardGo = 0, kClipboardText = 1, kClipboardArgCount = 2 };
// A comma-separated text file into a string array: count its fields, or load them into elements
// 0, 1, 2, ... of the variable (the count goes into the element named).
enum LoadTextArrayArg : uint8_t {
  kLoadTextArrayFile = 0,
  kLoadTextArrayCount = 1,
  kLoadTextArrayLoad = 2,
  kLoadTextArrayVariable = 3,
  kLoadTextArrayArgCount = 4
};
// The low byte of the value asks for a restart when it is not 0.
enum EndProgramArg : uint8_t { kEndProgramRestart = 0, kEndProgramArgCount = 1 };
// Id j (2..120) switches command slot j - 1; ids 0 and 1 are not used.
enum EnableCommandsArg : uint8_t {
  kEnableCommandsFirstSlot = 2,
  kEnableCommandsArgCount = 121,
};
enum FrameRateArg : uint8_t { kFrameRateRate = 0, kFrameRateSkip = 1, kFrameRateArgCount = 2 };
// One answer about the script list: the first given of count, value, name, E-mote availability.
enum ScriptListQueryArg : uint8_t {
  kScriptListName = 0,
  kScriptListCount = 1,
  kScriptListValue = 2,
  kScriptListEmote = 3,
  kScriptListEntry = 4,  // 1-based
  kScriptListOutput = 5,
  kScriptListArgCount = 6
};

// The file command: path A (written, cached, deleted, copied from or started), path B (the copy),
// a folder; what to do with them; the picture to save as A and its format and level.
enum FileArg : uint8_t {
  kFilePathA = 0,
  kFilePathB = 1,
  kFileFolder = 2,
  kFileMakeFolders = 3,
  kFileCopy = 4,
  kFileDelete = 5,
  kFileStart = 6,
  kFileStartAndWait = 7,
  kFileParameters = 8,
  kFileLevel = 9,
  kFileImage = 10,
  kFileImageNumber = 11,
  kFileBmp = 12,
  kFilePng = 13,
  kFileJpeg = 14,
  kFileCacheImage = 15,
  kFileCacheSound = 16,
  kFileArgCount = 17
};

// The file query: the name (the highest of ids 0..3 given), the question, the output variable.
enum FileQueryArg : uint8_t {
  kFileQueryFolder = 0,
  kFileQueryFile = 1,
  kFileQueryImage = 2,
  kFileQuerySound = 3,
  kFileQueryExists = 4,
  kFileQuerySize = 5,
  kFileQueryProgram = 6,
  kFileQueryOutput = 7,
  kFileQueryArgCount = 8
};

// The menu commands. A path ending in '/' names a folder (a sub-menu), any other an item.
enum MenuItemDefineArg : uint8_t {
  kMenuDefinePath = 0,
  kMenuDefineCaption = 1,
  kMenuDefineOrder = 2,  // with its assignment operator
  kMenuDefineShown = 3,
  kMenuDefineEnabled = 4,
  kMenuDefineChecked = 5,
  kMenuDefineId = 6,
  kMenuDefineArgCount = 7
};
enum MenuPopupArg : uint8_t { kMenuPopupPath = 0, kMenuPopupShow = 1, kMenuPopupArgCount = 2 };
enum MenuItemDeleteArg : uint8_t { kMenuDeletePath = 0, kMenuDeleteArgCount = 1 };
// The menu query: one property into the variable of kMenuQueryOutput.
enum MenuItemQueryArg : uint8_t {
  kMenuQueryOutput = 0,
  kMenuQueryPath = 1,
  kMenuQueryCaption = 2,
  kMenuQueryExists = 3,
  kMenuQueryOrder = 4,
  kMenuQueryShown = 5,
  kMenuQueryEnabled = 6,
  kMenuQueryChecked = 7,
  kMenuQueryId = 8,
  kMenuQueryArgCount = 9
};

// The registry read: the key path (a root key's name, '\' or '/', the subkey), the value's name
// (the key's default value when not given) and the element that receives the value.
enum RegistryReadArg : uint8_t {
  kRegistryReadKey = 0,
  kRegistryReadName = 1,
  kRegistryReadResult = 2,
  kRegistryReadArgCount = 3
};
// The Flash movie: open names the file and shows it (show = 1) at the rectangle, which each
// argument changes by its assignment operator; the query writes one value into kFlashInfoOutput.
enum FlashOpenArg : uint8_t {
  kFlashOpenFile = 0,
  kFlashOpenShow = 1,
  kFlashOpenX = 2,
  kFlashOpenY = 3,
  kFlashOpenWidth = 4,
  kFlashOpenHeight = 5,
  kFlashOpenUserValue = 6,
  kFlashOpenArgCount = 7
};
enum FlashCloseArg : uint8_t { kFlashCloseArgCount = 0 };
enum FlashInfoArg : uint8_t {
  kFlashInfoPlaying = 0,
  kFlashInfoVariable = 1,
  kFlashInfoX = 2,
  kFlashInfoY = 3,
  kFlashInfoWidth = 4,
  kFlashInfoHeight = 5,
  kFlashInfoFrame = 6,
  kFlashInfoUserValue = 7,
  kFlashInfoTotalFrames = 8,
  kFlashInfoOutput = 9,
  kFlashInfoArgCount = 10
};
// The window command: every property of one game window, applied in this order of steps (not of
// ids): sizes, fits, creation, title, opacity, shown, position, z-order, permissions, close mode,
// flash, layer root, menu bar, shape, hit-test layer, maximise box, foreground, full screen,
// minimise, maximise, frame.
enum WindowControlArg : uint8_t {
  kWindowControlWindow = 0,  // 0 the main window, 1..3 the sub-windows
  kWindowControlTitle = 1,
  kWindowControlOpacity = 2,
  kWindowControlShown = 3,
  kWindowControlX = 4,
  kWindowControlY = 5,
  kWindowControlZOrder = 6,  // 0 top, 1 topmost, 2 bottom, 3 behind the main window
  kWindowControlWidth = 7,
  kWindowControlHeight = 8,
  kWindowControlFitWidth = 9,
  kWindowControlFitHeight = 10,
  kWindowControlForeground = 11,
  kWindowControlMaximizeBox = 12,
  kWindowControlFullScreen = 13,
  kWindowControlMinimize = 14,  // 1 minimise and hide, 0 restore
  kWindowControlMaximize = 15,  // any value toggles
  kWindowControlMaximizeAllowed = 16,
  kWindowControlMinimizeAllowed = 17,
  kWindowControlCloseMode = 18,
  kWindowControlFlashCount = 19,
  kWindowControlFlashTimeout = 20,
  kWindowControlLayerRoot = 21,
  kWindowControlMenuBar = 22,
  kWindowControlShape = 23,
  kWindowControlHitTestLayer = 24,
  kWindowControlResizableFrame = 25,
  kWindowControlArgCount = 26,
};
enum WindowHideArg : uint8_t { kWindowHideWindow = 0, kWindowHideArgCount = 1 };
// The screen settings: the screen-saver block, running while inactive, the main window's image
// size (both sides above 0), and the run switches of game timers 0..3.
enum ScreenSettingsArg : uint8_t {
  kScreenSettingsSaverBlock = 0,
  kScreenSettingsRunInactive = 1,
  kScreenSettingsWidth = 2,
  kScreenSettingsHeight = 3,
  kScreenSettingsTimer0 = 4,  // timers 1..3 follow
  kScreenSettingsArgCount = 8,
};
// The dialog command: a message box, or with kDialogInput the one-line text input. Of the three
// button sets given, the later one in this order wins.
enum DialogArg : uint8_t {
  kDialogCaption = 0,
  kDialogText = 1,  // the box's text, or the input dialog's label
  kDialogReserved2 = 2,
  kDialogReserved3 = 3,
  kDialogReserved4 = 4,
  kDialogReserved5 = 5,
  kDialogReserved6 = 6,
  kDialogReserved7 = 7,
  kDialogReserved8 = 8,
  kDialogInitialText = 9,
  kDialogTextOutput = 10,  // a text variable: what the player entered
  kDialogOutput = 11,      // the answer: 1, 2 or 3 (the input dialog always 1)
  kDialogReserved12 = 12,
  kDialogOkCancel = 13,
  kDialogYesNo = 14,
  kDialogYesNoCancel = 15,
  kDialogInput = 16,
  kDialogLimit = 17,  // the input's length limit; 0 none
  kDialogDefault = 18,
  kDialogIcon = 19,
  kDialogArgCount = 20
};

// The cursor command: visibility (0 hidden, 1 hiding itself after the delay, 2 always shown), the
// delay in ms, which mouse use shows a hidden cursor again, the position in window 0's picture, a
// standard shape (1..13), and a shape made from a picture with its hotspot.
enum CursorArg : uint8_t {
  kCursorMode = 0,
  kCursorHideDelay = 1,
  kCursorShowOnMove = 2,
  kCursorShowOnButton = 3,
  kCursorShowOnWheel = 4,
  kCursorX = 5,
  kCursorY = 6,
  kCursorStandard = 7,
  kCursorHotspotX = 8,
  kCursorHotspotY = 9,
  kCursorPicture = 10,
  kCursorArgCount = 11
};
// The notification-area icon: shown (1) or removed (any other value), its tooltip, a 16 x 16
// picture for it, and the menu folder its click shows.
enum TrayIconArg : uint8_t {
  kTrayShow = 0,
  kTrayTooltip = 1,
  kTrayPicture = 2,
  kTrayMenu = 3,
  kTrayArgCount = 4
};

// The movie command: the file (a loose file of the data folder), play (1) or stop (0) with the
// video kept on screen, the rectangle in the main image's pixels (each combined with the stored
// value by its operator) and the volume 0..256.
enum MoviePlayArg : uint8_t {
  kMoviePlayFile = 0,
  kMoviePlaySwitch = 1,
  kMoviePlayX = 2,
  kMoviePlayY = 3,
  kMoviePlayWidth = 4,
  kMoviePlayHeight = 5,
  kMoviePlayVolume = 6,
  kMoviePlayArgCount = 7
};
enum MovieStopArg : uint8_t { kMovieStopArgCount = 0 };
// The movie query: the first given of playing, the rectangle, the volume and the MPEG probe of a
// file, into the variable of kMovieQueryResult.
enum MovieQueryArg : uint8_t {
  kMovieQueryPlaying = 0,
  kMovieQueryX = 1,
  kMovieQueryY = 2,
  kMovieQueryWidth = 3,
  kMovieQueryHeight = 4,
  kMovieQueryVolume = 5,
  kMovieQueryProbe = 6,
  kMovieQueryResult = 7,
  kMovieQueryArgCount = 8
};

}  // namespace qv
