// Splitting a whole-image loop across threads by bands of rows. The threads are kept in one
// process-wide pool, so an operation redrawn on every repaint does not pay for creating
// them; the caller works on its own call too, so a call finishes even while the pool is
// busy with other callers (several save threads at once).
#pragma once

#include <functional>

// Runs fn(first_row, row_count) over the rows [0, rows), split into at most `threads`
// contiguous bands (0: one per processor). Returns when every band is done. Bands below
// min_rows_per_band rows are not worth a thread and are merged.
void PxForRowBands(int rows, int threads, const std::function<void(int first, int count)>& fn,
                   int min_rows_per_band = 16);

// The number of threads PxForRowBands uses for `threads` 0.
int PxProcessorThreads();
