#pragma once

// One save of a burst: an evaluation as the entry window writes it, all eleven columns, its code made
// from the save's number (protocol::burstCode).

namespace quorrin::data {
class Recordset;
} // namespace quorrin::data

namespace quorrin::faults {

// Adds the row to `evaluations` (open on 员工评价) and updates; throws data::DbError.
void addEvaluation(data::Recordset& evaluations, long number);

} // namespace quorrin::faults
