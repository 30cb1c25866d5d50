// A base for the tests' own dispatchers that look only at streams and their units, not at the tables.
#pragma once

#include "demux/dispatch.h"

namespace test {

struct TablesIgnored : DMX::IDataDispatcher {
  void OnPAT(const SPL_TS::TSTablePAT&) override {}
  void OnPMT(const SPL_TS::TSTablePMT&) override {}
  void OnSDT(const SPL_TS::TSTableSDT&) override {}
  void OnEIT(const SPL_TS::TSTableEIT&) override {}
  void OnNIT(const SPL_TS::TSTableNIT&) override {}
  void OnTOT(const SPL_TS::TSTable&) override {}
  void OnTDT(const SPL_TS::TSTable&) override {}
};

}  // namespace test
