// The agent's start: one agent per user session, its window hidden in the notification
// area, the hand-over channel an uninstaller ends it through and a second start brings its
// window up through.
#pragma once

int RunBrackwaterAgent(int argc, char** argv);
