// A request to load config.yaml again at once, from outside the process:
// SIGHUP on Linux (`systemctl reload kolvo`, `kill -HUP`). Windows has no such
// signal; its service hears a parameter-change control through ServiceHooks.
#pragma once

namespace kolvo {

// Installs the handler; called once at start, before the loop. A program
// started in a terminal leaves SIGHUP alone: there it means the terminal
// closed, and the program ends as before. One started with SIGHUP ignored
// (nohup) takes it as a reload all the same: it was meant to outlive its
// terminal, so a closing terminal only loads the file again.
void listenForReloadSignal();

// True once for each time the signal came (several in a row count once).
bool takeReloadSignal();

}  // namespace kolvo
