// The program entry: start-up, message loop and exit.
#pragma once

int runApplication(int argc, char *argv[]);
