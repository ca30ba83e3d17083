// Process-wide set-up of Qt WebEngine, done once before QApplication exists.
#pragma once

namespace webengineenv {

// Must run before the QApplication object is created.
void prepareProcess();

} // namespace webengineenv
