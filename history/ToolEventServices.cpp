/*
 * Defines the program-wide set of tool hooks, all initially empty.
 */
#include "history/ToolEventServices.h"

TCVToolEventServices ToolEventServices;
