#include "Main/Main_EnemySet.h"

EnemySetControllerRecord EnemySetController;
