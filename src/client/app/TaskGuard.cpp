#include "TaskGuard.h"
