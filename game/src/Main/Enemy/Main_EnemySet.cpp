/*
 * Holds the one shared wave controller record, zeroed at program start.
 */
#include "Main/Enemy/Main_EnemySet.h"

EnemySetController_T EnemySetController;
