#pragma once
// A demo aid of the stand-in host: while it runs, each of the library's forms is saved once as a
// PNG picture when it first shows. On the offscreen platform, where nobody could close it, a
// form shown modally is then closed (Cancel), so that a demo run without a display comes to its
// end. Asked for by the environment variable R40718_KP63925_DEMO_SCREENSHOTS (a folder).
//
// Like the driven run (DemoRun.h) it reaches the forms through Qt and their inline code only.

#include <string>

namespace hostdemo {

// Whether the environment asks for pictures.
bool screenshotsRequested();
// Starts the pictures into the environment's folder once the library makes its application
// object; called before the host loads the library.
void scheduleScreenshots();

// Pictures go to `folder` (made when missing) as NN-<form name>.png, in the order shown. The
// application object must exist.
void startScreenshots(const std::string &folder);
void stopScreenshots();

} // namespace hostdemo
