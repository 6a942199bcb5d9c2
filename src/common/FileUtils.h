#ifndef BRIVON_FILEUTILS_H
#define BRIVON_FILEUTILS_H

#include "brivon_usr_behavior_export.h"

#endif
