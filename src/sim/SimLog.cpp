/*
 * Defines the qb.sim logging category that the sim's warnings go to.
 */
#include "sim/SimLog.h"

Q_LOGGING_CATEGORY(lcSim, "qb.sim")
