#pragma once

namespace tv {

// Sets the allocator to keep freed memory at the top of its heap for the next use. By default it hands
// back anything over 128 KiB at once, so reading a large solver answer after freeing the last one faults
// every page in again; that cost more than the reading itself. Call once, first thing in main.
void keep_freed_heap();

} // namespace tv
