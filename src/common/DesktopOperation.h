#ifndef BRIVON_DESKTOPOPERATION_H
#define BRIVON_DESKTOPOPERATION_H

#include "brivon_usr_behavior_export.h"

#endif
