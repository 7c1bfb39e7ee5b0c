// The hall's record writers (tools/hall_records/), under the tests' own
// namespace: test::MakeUser, test::WriteGameEnterData and the rest.
#pragma once

#include "tools/hall_records/hall_record_writer.h"

namespace test {
using namespace hallrec;
}  // namespace test
