// The movie back-ends on Windows: a DirectShow filter graph whose video window is made a child of
// the main window, or the MCI device "MPEGVideo" opened as "qvmcimovie" with a child window of its
// own. The graph is built, shown and started on an opening thread of its own; its later verbs run
// on the window thread, which made the main window and pumps its messages: the graph's objects and
// its video window are used there, and the graph's events arrive there as WM_APP + 1. The MCI
// device's verbs run on a thread of the device's own (mci_thread_win32), which opens it and so owns
// its window; its notifications are posted to the main window, whose procedure reads them on the
// window thread as before.
//
// No verb runs inside another. The video window belongs to the graph's own thread, so each call
// that shows, moves or re-parents it waits for that thread, and while it waits the window thread
// runs what other threads send it: the engine thread's next movie command. Run there, a play
// released the graph that the waiting verb was still using and built a new one (at the close, on
// the main window being destroyed): the heap was damaged and the program crashed later, in
// whichever thread met the damage. A verb that arrives while another runs therefore waits: the
// engine thread's is sent again once the running one is done; one of the window thread's own
// (reached from a message handled during the wait) is left out, and shutdown releases the movie
// again at the top. The device's thread takes its verbs one at a time from a queue, so they never
// nest either.
//
// Under Wine both back-ends decode through GStreamer; without its plugins RenderFile and the MCI
// open fail, which the commands report without ending the game.
#include <windows.h>
#include <mmsystem.h>  // before digitalv.h, which extends its MCI structures

#include <digitalv.h>
#include <dshow.h>

#include <process.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "foundation/com_ref.h"
#include "foundation/platform.h"
#include "foundation/window.h"
#include "media/mci_thread_win32.h"
#include "media/movie_player.h"
#include "media/movie_state.h"

namespace qv {

namespace {

constexpr UINT kGraphEventMessage = WM_APP + 1;
constexpr DWORD kVideoStyle = WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | WS_CLIPCHILDREN;
// The longest UTF-16 name handed to the graph, its NUL included.
constexpr int kWideNameChars = 521;

// The graph of the current movie; every pointer is null when there is none.
struct MovieGraph {
  IGraphBuilder* builder = nullptr;
  IMediaControl* control = nullptr;
  IMediaEventEx* events = nullptr;
  IVideoWindow* video = nullptr;
  IBasicAudio* audio = nullptr;
};
MovieGraph gGraph;

int gVerbDepth = 0;  // window thread only

// Runs VERB on the window thread once no other verb runs there; false when it was left out. A verb
// calls the helpers below, never another verb.
template <typename Verb>
bool RunMovieVerb(Verb verb) {
  const DWORD caller = GetCurrentThreadId();
  for (;;) {
    bool ran = false, left_out = false;
    OnWindowThread([&] {
      if (gVerbDepth > 0) {
        left_out = GetCurrentThreadId() == caller;
        return;
      }
      ++gVerbDepth;
      verb();
      --gVerbDepth;
      ran = true;
    });
    if (ran || left_out) return ran;
    Sleep(1);
  }
}

HWND MainWindow() {
  const WindowRecord* main = gWindowRecords[0];
  return main ? static_cast<HWND>(main->handle) : nullptr;
}

// The movie's window: the main window's child that the graph or the device made (the Flash host,
// the one other child, has the main window's class).
HWND MovieChildWindow(HWND main) {
  char main_class[128] = {}, name[128] = {};
  GetClassNameA(main, main_class, sizeof main_class);
  for (HWND child = GetWindow(main, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
    GetClassNameA(child, name, sizeof name);
    if (std::strcmp(name, main_class) != 0) return child;
  }
  return nullptr;
}

// The movie's window moves and changes its frame without copying its old picture: the video paints
// the whole window again anyway. Under Wine, once the main window carries a Direct3D device,
// copying a child window's old picture on the X server waits for an event that never comes, so the
// first move or restyle of the video window would never return. The original procedure is kept
// after the window is given back: a message already on its way in still reaches it.
struct RepaintedChild {
  HWND window = nullptr;
  WNDPROC original = nullptr;
};
RepaintedChild gRepainted;

LRESULT CALLBACK RepaintedChildProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_WINDOWPOSCHANGING)
    reinterpret_cast<WINDOWPOS*>(lparam)->flags |= SWP_NOCOPYBITS;
  return CallWindowProcW(gRepainted.original, window, message, wparam, lparam);
}

void RestoreMovieChild() {
  if (gRepainted.window && IsWindow(gRepainted.window))
    SetWindowLongPtrW(gRepainted.window, GWLP_WNDPROC,
                      reinterpret_cast<LONG_PTR>(gRepainted.original));
  gRepainted.window = nullptr;
}

void RepaintMovieChildWhole(HWND window) {
  RestoreMovieChild();
  if (!window) return;
  gRepainted.original = reinterpret_cast<WNDPROC>(GetWindowLongPtrW(window, GWLP_WNDPROC));
  gRepainted.window = window;
  SetWindowLongPtrW(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(RepaintedChildProc));
}

// Places the video window; on success its size is set again on its own (ComInvoke).
int PlaceVideo(IVideoWindow* video, const MovieRect& r) {
  if (!video) return -1;
  if (FAILED(video->SetWindowPosition(r.x, r.y, r.width, r.height))) return -1;
  video->put_Width(r.width);
  video->put_Height(r.height);
  return 0;
}

int PlaceGraphVideo(const MovieRect& r) { return PlaceVideo(gGraph.video, r); }

void PutVolume(IBasicAudio* audio, int32_t volume) {
  if (audio) audio->put_Volume(DShowVolume(volume));
}

void PutGraphVolume(int32_t volume) { PutVolume(gGraph.audio, volume); }

// The graph is made in the multithreaded apartment, on the opening thread, and then used from the
// window thread until it is released: the apartment must not go with the opening thread, which
// leaves it at once. CoIncrementMTAUsage keeps it without a thread in it: taken at the first open
// and kept to the end of the run, it covers every graph's life. The graph needs no marshalling: its
// objects lock themselves and its windows live on its own worker thread, which every call that
// touches them waits for; a proxy would only move those calls onto another thread. The calls are
// looked up (Windows 8 on, and Wine, have them); without them the opening thread stays joined
// until it ends, as does the graph's worker thread for the graph's life.
struct MtaUsageCalls {
  HRESULT(WINAPI* increment)(void** cookie) = nullptr;
  HRESULT(WINAPI* decrement)(void* cookie) = nullptr;
};

MtaUsageCalls FindMtaUsageCalls() {
  MtaUsageCalls found;
  if (HMODULE ole32 = GetModuleHandleA("ole32.dll")) {
    found.increment = reinterpret_cast<decltype(found.increment)>(
        reinterpret_cast<void*>(GetProcAddress(ole32, "CoIncrementMTAUsage")));
    found.decrement = reinterpret_cast<decltype(found.decrement)>(
        reinterpret_cast<void*>(GetProcAddress(ole32, "CoDecrementMTAUsage")));
  }
  return found;
}

// The hold on the apartment; only opening threads take it, one at a time, and the end of the run
// lets it go after the last of them.
void* gMtaHold = nullptr;

// True when the apartment is held (from now or before).
bool HoldMtaForTheRun() {
  if (gMtaHold) return true;
  const MtaUsageCalls calls = FindMtaUsageCalls();
  if (!calls.increment || !calls.decrement || FAILED(calls.increment(&gMtaHold)))
    gMtaHold = nullptr;
  return gMtaHold != nullptr;
}

void LetMtaGo() {
  if (gMtaHold) FindMtaUsageCalls().decrement(gMtaHold);
  gMtaHold = nullptr;
}

// The graph is taken out of the record before its release begins, so that nothing finds it half
// released.
void ReleaseCurrentGraph() {
  MovieGraph graph = gGraph;
  gGraph = MovieGraph();
  if (graph.events) {
    graph.events->SetNotifyWindow(0, 0, 0);
    ReleaseHeld(graph.events);
  }
  if (graph.control) graph.control->Stop();
  if (graph.video) {
    // The video window is a child of the main window: hidden and given back to nobody before the
    // graph goes, or the renderer's window would outlive it.
    graph.video->put_Visible(OAFALSE);
    graph.video->put_MessageDrain(0);
    RestoreMovieChild();
    graph.video->put_Owner(0);
    ReleaseHeld(graph.video);
  }
  ReleaseHeld(graph.control);
  ReleaseHeld(graph.builder);
  ReleaseHeld(graph.audio);
}

// The graph as the opening thread makes it: the file read and its filters connected, then the
// video shown at the rectangle, the volume set and the graph run. Reading the file is what takes
// long (under Wine the decoders' pipeline is built and started to find the streams); showing and
// running take the graph's own window thread a while too (each call waits for it, and under Wine
// the first Run starts the pipeline), so none of it holds up the frames.
struct GraphOpening {
  wchar_t name[kWideNameChars] = {};
  HWND owner = nullptr;
  MovieRect rect;
  int32_t volume = kMovieFullVolume;
  MovieGraph graph;
  int result = kMovieOpenFailed;
};

int RenderGraph(const wchar_t* name, MovieGraph* graph) {
  if (FAILED(CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC_SERVER, IID_IGraphBuilder,
                              reinterpret_cast<void**>(&graph->builder))))
    return kMovieOpenFailed;
  IGraphBuilder* b = graph->builder;
  if (FAILED(b->QueryInterface(IID_IMediaControl, reinterpret_cast<void**>(&graph->control))) ||
      FAILED(b->QueryInterface(IID_IMediaEventEx, reinterpret_cast<void**>(&graph->events))) ||
      FAILED(b->QueryInterface(IID_IVideoWindow, reinterpret_cast<void**>(&graph->video))) ||
      FAILED(b->QueryInterface(IID_IBasicAudio, reinterpret_cast<void**>(&graph->audio))))
    return kMovieOpenFailed;
  return FAILED(b->RenderFile(name, nullptr)) ? kMovieOpenFailed : 0;
}

// The rest of the open, once the file is read: the video window given to the main window and
// placed, shown, the events asked for, the volume, and the graph run. The main window's thread
// runs what the calls send it when it next pumps its messages.
int ShowGraph(const GraphOpening& opening) {
  const MovieGraph& graph = opening.graph;
  const auto owner = reinterpret_cast<OAHWND>(opening.owner);
  // A file without a picture has no video window to own: it fails like one that cannot be read.
  if (FAILED(graph.video->put_Owner(owner))) return kMovieOpenFailed;
  RepaintMovieChildWhole(MovieChildWindow(opening.owner));
  if (FAILED(graph.video->put_WindowStyle(kVideoStyle)) ||
      PlaceVideo(graph.video, opening.rect) != 0)
    return kMovieOpenFailed;
  graph.video->put_Visible(OATRUE);
  graph.video->SetWindowForeground(OATRUE);
  graph.events->SetNotifyWindow(owner, kGraphEventMessage, 0);
  PutVolume(graph.audio, opening.volume);
  return FAILED(graph.control->Run()) ? kMovieOpenFailed : 0;
}

unsigned __stdcall OpenGraphThread(void* context) {
  auto* opening = static_cast<GraphOpening*>(context);
  CoInitializeEx(nullptr, COINIT_MULTITHREADED);
  const bool held = HoldMtaForTheRun();
  opening->result = RenderGraph(opening->name, &opening->graph);
  if (opening->result == 0) opening->result = ShowGraph(*opening);
  // Without a hold the apartment stays joined until the thread ends.
  if (held) CoUninitialize();
  return 0;
}

// The open in flight (window thread only): its thread and what it makes.
HANDLE gOpeningThread = nullptr;
GraphOpening* gOpening = nullptr;

// Waits for the opening thread, running what other threads send this one meanwhile: the engine
// thread's verbs (left waiting by gVerbDepth) and the window messages the graph's own thread may
// send.
void WaitForOpening() { WaitLettingSentMessagesIn(gOpeningThread); }

// Takes the graph of the finished open into the record (what failed stays there until the next
// release, like a graph that failed on this thread); its result, and where it showed the video.
int TakeOpenedGraph(MovieRect* shown_at = nullptr) {
  CloseHandle(gOpeningThread);
  gOpeningThread = nullptr;
  GraphOpening* opening = gOpening;
  gOpening = nullptr;
  gGraph = opening->graph;
  const int result = opening->result;
  if (shown_at) *shown_at = opening->rect;
  delete opening;
  return result;
}

// The open in flight is waited for and its graph released: a stop, the next play or the end of
// the run comes after it.
void DropOpening() {
  if (!gOpeningThread) return;
  WaitForOpening();
  TakeOpenedGraph();
  ReleaseCurrentGraph();
}

int BeginGraph(const std::string& name, const MovieRect& rect, int32_t volume) {
  if (gMovie.closed) return kMovieOpenRefused;
  DropOpening();
  ReleaseCurrentGraph();
  auto* opening = new GraphOpening;
  opening->owner = MainWindow();
  opening->rect = rect;
  opening->volume = volume;
  if (MultiByteToWideChar(CP_ACP, 0, name.c_str(), -1, opening->name, kWideNameChars) == 0) {
    delete opening;
    return kMovieOpenFailed;
  }
  const uintptr_t thread = _beginthreadex(nullptr, 0, OpenGraphThread, opening, 0, nullptr);
  if (thread == 0) {
    delete opening;
    return kMovieOpenFailed;
  }
  gOpening = opening;
  gOpeningThread = reinterpret_cast<HANDLE>(thread);
  return kMovieOpenPending;
}

// The open's answer once its thread is done. A view changed meanwhile (the window resized) moves
// the video to where it now belongs; the events that came before the graph was taken here are read
// as soon as this thread pumps its messages.
int FinishGraph(const MovieRect& rect, bool wait) {
  if (!gOpeningThread) return gMovie.closed ? kMovieOpenRefused : kMovieOpenFailed;
  if (!wait && WaitForSingleObject(gOpeningThread, 0) == WAIT_TIMEOUT) return kMovieOpenPending;
  WaitForOpening();
  MovieRect shown_at;
  const int result = TakeOpenedGraph(&shown_at);
  if (gMovie.closed) {
    ReleaseCurrentGraph();
    return kMovieOpenRefused;
  }
  if (result != 0) return result;
  if (!(rect == shown_at)) PlaceGraphVideo(rect);
  if (HWND window = MainWindow()) PostMessageW(window, kGraphEventMessage, 0, 0);
  return 0;
}

bool NextGraphEvent(void*, long* code) {
  LONG_PTR first = 0, second = 0;
  if (FAILED(gGraph.events->GetEvent(code, &first, &second, 0))) return false;
  gGraph.events->FreeEventParams(*code, first, second);
  return true;
}

void SendMci(const char* command) { mciSendStringA(command, nullptr, 0, nullptr); }

// The device's notifications still queued for the main window (window thread only): once the
// device is closed they belong to no movie, and an abort of the old device must not end the next
// one. The device posts them before its close returns.
void DropMciNotifications() {
  MSG message;
  HWND window = MainWindow();
  while (window && PeekMessageA(&message, window, MM_MCINOTIFY, MM_MCINOTIFY, PM_REMOVE)) {
  }
}

// On the device's thread.
void CloseMciDevice() {
  RestoreMovieChild();
  SendMci("stop qvmcimovie");
  SendMci("close qvmcimovie");
}

// The device's window is moved to the rectangle and the video fills it: left where the device
// makes it (at the client's corner, at the video's own size) it would cut the video off. Neither
// the device's window nor the video's inside it copies its old picture when it moves. On the
// device's thread.
void PutMciDestination(const MovieRect& r) {
  HWND main = MainWindow();
  if (HWND device = main ? MovieChildWindow(main) : nullptr) {
    RepaintMovieChildWhole(GetWindow(device, GW_CHILD));
    SetWindowPos(device, nullptr, r.x, r.y, r.width, r.height,
                 SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOCOPYBITS);
  }
  MCI_DGV_PUT_PARMS put = {};
  put.rc = {0, 0, r.width, r.height};
  mciSendCommandA(mciGetDeviceIDA("qvmcimovie"), MCI_PUT, MCI_DGV_PUT_DESTINATION | MCI_DGV_RECT,
                  reinterpret_cast<DWORD_PTR>(&put));
}

// The slow half of the open, on the device's thread: any earlier device closed, the file opened
// with the device's window a child of the main window. True when it opened.
bool OpenMciDevice(const std::string& name) {
  CloseMciDevice();
  HWND window = MainWindow();
  MCI_DGV_OPEN_PARMSA open = {};
  open.dwCallback = reinterpret_cast<DWORD_PTR>(window);
  open.lpstrDeviceType = const_cast<char*>("MPEGVideo");
  open.lpstrElementName = const_cast<char*>(name.c_str());
  open.lpstrAlias = const_cast<char*>("qvmcimovie");
  open.dwStyle = kVideoStyle;
  open.hWndParent = window;
  const DWORD flags =
      MCI_OPEN_TYPE | MCI_OPEN_ELEMENT | MCI_OPEN_ALIAS | MCI_DGV_OPEN_PARENT | MCI_DGV_OPEN_WS;
  return mciSendCommandA(0, MCI_OPEN, flags, reinterpret_cast<DWORD_PTR>(&open)) == 0;
}

// The rest, on the device's thread: the video placed, then played; its end is notified to the
// main window, whose procedure reads it.
void PlayMciDevice(const MovieRect& rect) {
  PutMciDestination(rect);
  MCI_PLAY_PARMS play = {};
  play.dwCallback = reinterpret_cast<DWORD_PTR>(MainWindow());
  mciSendCommandA(mciGetDeviceIDA("qvmcimovie"), MCI_PLAY, MCI_NOTIFY,
                  reinterpret_cast<DWORD_PTR>(&play));
}

// The MCI open in flight (engine thread only): the job that opens the device, then the one that
// places and plays it; whether the device opened, written by the first before it is done.
std::shared_ptr<MciJob> gMciOpening;
bool gMciOpened = false;
bool gMciStarting = false;  // gMciOpening places and plays

}  // namespace

int BeginMovieDShow(const std::string& name, const MovieRect& rect, int32_t volume) {
  if (name.empty()) return kMovieOpenNoName;
  int result = kMovieOpenFailed;
  RunMovieVerb([&] { result = BeginGraph(name, rect, volume); });
  return result;
}

int FinishMovieDShow(const MovieRect& rect, bool wait) {
  int result = kMovieOpenFailed;
  RunMovieVerb([&] { result = FinishGraph(rect, wait); });
  return result;
}

void SetMovieVolumeDShow(int32_t volume) {
  RunMovieVerb([volume] { PutGraphVolume(volume); });
}

void StopGraphMovie() {
  RunMovieVerb([] {
    if (gGraph.control) gGraph.control->Stop();
  });
}

void ReleaseMovieGraph() {
  RunMovieVerb([] {
    DropOpening();
    ReleaseCurrentGraph();
    if (gMovie.closed) LetMtaGo();
  });
}

int OnGraphEvent() {
  int ended = 0;
  const bool ran = RunMovieVerb([&ended] {
    if (!gGraph.events || !GraphEventsEndMovie({nullptr, NextGraphEvent})) return;
    ReleaseCurrentGraph();
    ended = 1;
  });
  // Reached during another verb: the events wait in the graph, and are read once it is done.
  if (HWND window = MainWindow(); !ran && window)
    PostMessageW(window, kGraphEventMessage, 0, 0);
  return ended;
}

int BeginMovieMci(const std::string& name) {
  if (gMovie.closed) return kMovieOpenRefused;
  if (gMciOpening) WaitForMciJob(*gMciOpening);
  gMciStarting = false;
  gMciOpening = QueueMciJob([name] { gMciOpened = OpenMciDevice(name); }, true);
  if (gMciOpening) return kMovieOpenPending;
  return gMovie.closed ? kMovieOpenRefused : 0;
}

int FinishMovieMci(const MovieRect& rect, bool wait) {
  if (!gMciOpening) return gMovie.closed ? kMovieOpenRefused : 0;
  if (!wait && !MciJobDone(*gMciOpening)) return kMovieOpenPending;
  WaitForMciJob(*gMciOpening);
  gMciOpening.reset();
  // Once the run ends, its close comes after whatever the device's thread was doing: nothing plays.
  if (gMciStarting) {
    gMciStarting = false;
    return gMovie.closed ? kMovieOpenRefused : 1;
  }
  // The earlier device's notifications, posted by its close, belong to no movie now.
  OnWindowThread(DropMciNotifications);
  if (gMovie.closed) return kMovieOpenRefused;
  if (!gMciOpened) return 0;
  // Placing and starting the video take the device a while too: the frames go on meanwhile.
  gMciOpening = QueueMciJob([rect] { PlayMciDevice(rect); }, false);
  if (!gMciOpening) return kMovieOpenRefused;
  gMciStarting = true;
  return FinishMovieMci(rect, wait);
}

// Queued without waiting: the device's thread runs its commands in order, so whatever comes next
// finds the volume set, and the frame that starts a movie does not wait for the device.
void SetMovieVolumeMci(int32_t volume) {
  char command[64];
  std::snprintf(command, sizeof command, "setaudio qvmcimovie volume to %d", MciVolume(volume));
  QueueMciJob([text = std::string(command)] { SendMci(text.c_str()); }, false);
}

void StopMciMovie() {
  RunOnMciThread([] { SendMci("stop qvmcimovie"); });
}

// At the end of the run (gMovie.closed) the device's thread ends with it.
void CloseMciMovie() {
  RunOnMciThread(CloseMciDevice);
  OnWindowThread(DropMciNotifications);
  if (gMovie.closed) EndMciThread();
}

void PlaceMovieWindow(const MovieRect& rect) {
  if (MovieBackend() == 1) {
    RunMovieVerb([&rect] { PlaceGraphVideo(rect); });
    return;
  }
  // The device's thread moves its window when it is free: the window thread never waits for an
  // open in flight there.
  if (gMovie.mci_open) QueueMciJob([rect] { PutMciDestination(rect); }, false);
}

}  // namespace qv
