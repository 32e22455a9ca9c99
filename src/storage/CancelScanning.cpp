/*
 * Holds the single shared stop flag, lowered at program start.
 */
#include "CancelScanning.h"

std::atomic<bool> bCancelScanning{false};
