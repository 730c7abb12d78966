#pragma once
// The settings the card is initialised with: the test's, else the file's.
#include "capturecard/CardConfig.h"

CardConfig CurrentCardConfig();
