#ifndef BRIVON_BRIVONCOMMONSETTING_H
#define BRIVON_BRIVONCOMMONSETTING_H

#include "brivon_usr_behavior_export.h"

#endif
