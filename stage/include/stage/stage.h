// The whole of stage in one include: window and loop, input, drawing, meshes and paths,
// bitmap text, logging and utilities.
#pragma once

#include "stage/app.h"
#include "stage/events.h"
#include "stage/frame_rate.h"
#include "stage/graphics.h"
#include "stage/input.h"
#include "stage/log.h"
#include "stage/mesh.h"
#include "stage/path.h"
#include "stage/text.h"
#include "stage/types.h"
#include "stage/utils.h"
#include "stage/window.h"
