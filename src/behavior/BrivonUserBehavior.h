#ifndef BRIVON_BRIVONUSERBEHAVIOR_H
#define BRIVON_BRIVONUSERBEHAVIOR_H

#include "brivon_usr_behavior_export.h"

#endif
