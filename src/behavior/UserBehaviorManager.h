#ifndef BRIVON_USERBEHAVIORMANAGER_H
#define BRIVON_USERBEHAVIORMANAGER_H

#include "brivon_usr_behavior_export.h"

#endif
