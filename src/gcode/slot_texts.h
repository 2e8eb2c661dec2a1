// Memory for the usual text of every slot of a band run: one stretch of
// small pages (a large page would be cleared whole for a band's first
// line), each slot's room on pages of its own.
//
// The stretch is kept from one band run to the next, such as the passes of
// a job, and given back by releaseKeptSlotTexts() or when the process
// ends: giving back pages that the workers wrote costs the running process
// some half a millisecond for a small board's thousand pages, the
// process's end next to nothing.
#pragma once

#include <cstddef>

#include "system/fresh_pages.h"

namespace vemo {

class SlotTexts {
 public:
  // Room for `slots` texts of at least `room` bytes each; none where the
  // system has no memory to map, or `room` is none.
  SlotTexts(std::size_t slots, std::size_t room);
  // Kept for the next band run.
  ~SlotTexts();
  SlotTexts(const SlotTexts&) = delete;
  SlotTexts& operator=(const SlotTexts&) = delete;

  // Slot `k`'s room, room() bytes; none where there is none.
  char* home(std::size_t k) const { return pages_.base ? static_cast<char*>(pages_.base) + k * room_ : nullptr; }
  std::size_t room() const { return room_; }

 private:
  std::size_t room_ = 0;
  FreshPages pages_;
};

// Gives back the stretch kept after the last band run, if no run is using
// it: for a process that goes on without making rows, such as one that
// waits for a key.
void releaseKeptSlotTexts();

}  // namespace vemo
