// Operations of the game view that later topics build: each stands here as
// a do-nothing body until its topic's own file takes it over.
#include "table/game/game_view.h"

// ==== Turn clock, bidding, end of game, result board, counter =====================
