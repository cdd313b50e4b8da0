/*
 * Defines the global path and interpreter settings objects.
 */
#include "platform/Paths.h"

TPaths Paths;
TEnvironment Environment;
