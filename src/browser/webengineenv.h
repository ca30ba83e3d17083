// Process-wide set-up of Qt WebEngine, done once before QApplication exists.
#pragma once

namespace webengineenv {

// Must run before the QApplication object is created.
// Registers the program's own URL scheme (appinfo::AppScheme); part of
// prepareProcess.
void prepareProcess();
void registerAppScheme();

} // namespace webengineenv
