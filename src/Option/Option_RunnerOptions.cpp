/*
 * Holds the one shared RunnerOptions object, starting from its in-class defaults.
 */
#include "Option/Option_RunnerOptions.h"

RunnerOptions g_RunnerOptions;
