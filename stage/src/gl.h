// The one place stage includes GL: GLEW first, then GL and GLU. Internal to stage.
#pragma once

#include <GL/glew.h>
#include <GL/glu.h>
