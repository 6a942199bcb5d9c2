#ifndef BRIVON_TEMPORARYDIREX_H
#define BRIVON_TEMPORARYDIREX_H

#include "brivon_usr_behavior_export.h"

#endif
