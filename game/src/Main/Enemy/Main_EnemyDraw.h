// Drawing of the enemies: models with hit flashes and weakness tints,
// shadow discs and the bone quads of one boss form.
#pragma once

// Every visible enemy.
void Enemy_DrawAll();
