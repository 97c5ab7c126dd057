/*
 * Defines the queue interface's virtual destructor in one source file.
 */
#include "transfers/JobQueue.h"

JobQueue::~JobQueue() = default;
