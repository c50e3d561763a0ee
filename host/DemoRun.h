#pragma once
// The demo's driven run for `./dev demo` without a display: drives the route-planning form as a
// user would (lists each page, ticks orders, runs Gerar into the company's export folder),
// saves a picture of every page before and after, and closes the form. Started only when the
// environment variable R40718_KP63925_DEMO_RUN names the pictures' folder.
//
// It lives in the stand-in host, never in the library: it reaches the form through Qt (the
// application's windows, their events, Qt's own widgets) and the forms' public members and
// inline code, so it links nothing of the library and the library holds none of it.

namespace hostdemo {

// Whether the environment asks for the driven run.
bool requested();
// Drives the route-planning form once the library shows it; called before the host opens it.
void schedule();
// Drops Qt's notice that a platform cannot pass a window's size hints on ("This plugin does not
// support propagateSizeHints()", once for every dialog shown offscreen), which says nothing about
// the run; every other message goes on to Qt's own handler.
void quietPlatformNotices();

} // namespace hostdemo
