// What the desktop's window manager does for our windows.
#pragma once

class QWidget;

// False on an X server where no window manager runs (a plain X server, as in
// kiosks and test servers): nobody then maximizes, places or decorates
// windows. True everywhere else, and where it cannot be told.
bool windowManagerRunning();

// Shows `window` maximized: asks the window manager, and where none runs,
// gives the window its screen's available area itself.
void maximizeWindow(QWidget *window);
