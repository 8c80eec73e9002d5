/*
 * Defines the process-wide hook table, whose hooks start out empty.
 */
#include "shell/ShellSeams.h"

TShellSeams ShellSeams;
