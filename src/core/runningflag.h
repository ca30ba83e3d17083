// The application-wide running flag: true from start until the main window
// begins to close, and false while "Close All" closes the tabs. While it is
// clear, pages that start navigating close their tabs and pop-up requests are
// refused.
#pragma once

bool runningFlag();
void setRunningFlag(bool running);
