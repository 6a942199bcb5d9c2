#ifndef BRIVON_OPTCOMMAND_H
#define BRIVON_OPTCOMMAND_H

#include "brivon_usr_behavior_export.h"

#endif
