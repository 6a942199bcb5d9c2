#ifndef BRIVON_DEPLOYPATHSET_H
#define BRIVON_DEPLOYPATHSET_H

#include "brivon_usr_behavior_export.h"

#endif
