// Entry point of the pending asynchronous request list that the step's
// asynchronous phase calls. The body is empty until the request list is
// built; its walk raises each finished request's event through
// Async_DispatchOther (Run/Run_Step.h) with async_load set to its result map.
#pragma once

// Joins finished web-request threads, then serves the pending request list
// from its head: progress events of requests in progress, completion, event
// and release of finished ones.
inline void AsyncRequests_Process() {}
