#include "history/EventServices.h"

TCVEventServices EventServices;
