// Internal to the platform layer: the web engine behind the web views on a
// display, as the platform sees it.  The engine lives in a module of its own
// (tavrel_webkit.so, WebKitGTK in a child window of the frame's X11 window),
// loaded when the first web view is made, so a machine without the engine's
// libraries still runs the client (its web views are link panels) and a
// client without web views never maps the engine.
//
// The module includes only this header: everything crosses as standard types,
// URLs in UTF-8.  Nothing here calls back into the platform from inside a
// call of the platform: events come out of `Engine::pump`.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace plat::web_engine {

inline constexpr int kInterfaceVersion = 3;
inline constexpr const char* kModuleFile = "tavrel_webkit.so";
inline constexpr const char* kOpenSymbol = "tavrel_web_engine_open";

// A navigation failed on the network (no connection, no such host): the
// status the browser control reported for a resource that cannot be found.
inline constexpr int kNetworkFailure = int(0x800C0005);

struct PageEvents {
  // A navigation (of the page or one of its frames, or a link asking for a
  // new window) waits for Page::decide with the same id.
  std::function<void(uint64_t decision, const std::string& url)> decide;
  // A page finished: status 0, an HTTP status of 400 or more, or
  // kNetworkFailure.  Cancelled navigations finish nothing.
  std::function<void(const std::string& url, int status)> finished;
  // A script's result as text ("" for none); ok false when it threw.
  std::function<void(uint64_t script, bool ok, const std::string& result)> script_done;
  // A page whose making the engine's host answers later (create_page gave
  // it at once): whether it was made, and why not.  A page not made does
  // nothing more.  Never called for a page the engine made in the call.
  std::function<void(bool ok, const std::string& error)> made;
};

class Page {
 public:
  virtual ~Page() = default;
  // `headers` are whole header lines ("Name: value").  A post sends `body`
  // as a form would (application/x-www-form-urlencoded).
  virtual void load(const std::string& url, const std::vector<std::string>& headers) = 0;
  virtual void post(const std::string& url, const std::string& body,
                    const std::vector<std::string>& headers) = 0;
  virtual void decide(uint64_t decision, bool allow) = 0;
  virtual void reload(bool from_origin) = 0;
  // Runs `script` in the page's main frame; its result comes as script_done.
  virtual uint64_t run_script(const std::string& script) = 0;
  // The rectangle in the parent window's coordinates.
  virtual void place(int x, int y, int width, int height, bool visible) = 0;
};

class Engine {
 public:
  virtual ~Engine() = default;
  // A page in a child window of the X11 window `parent`; null with the
  // reason in *error.  An engine in its host process gives the page at once
  // and tells later whether it was made (PageEvents::made); its calls go to
  // the host in order meanwhile.
  virtual std::unique_ptr<Page> create_page(unsigned long parent, PageEvents events,
                                            std::string* error) = 0;
  // Runs what the engine has pending; waits up to `wait_ms` for something
  // to arrive first.
  virtual void pump(uint32_t wait_ms) = 0;
  // How the engine asks to be pumped while the client rests: after each pump
  // it watches what it waits for (its sockets, its next timer) on a thread of
  // its own and calls `wake` there, once, when one of them is due.  The call
  // must only post to the UI thread.  An empty `wake` stops the thread: it
  // has ended when the call returns.
  virtual void set_waker(std::function<void()> wake) = 0;
};

// The module's one export: the engine on the X display `display`, or null
// with the reason in *error.  One engine a process.
using OpenFn = Engine* (*)(int version, const char* display, std::string* error);

}  // namespace plat::web_engine
