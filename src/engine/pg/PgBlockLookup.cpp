/*
 * Answers a block of lookups by sending their prepared statements together over one connection in
 * pipeline mode, then running alone each one whose result did not come back. find fills one answer
 * per key; select then points record_ at a chosen key's result so the field accessors read its
 * rows. Results are held until the next find.
 */
#include "engine/pg/PgBlockLookup.h"

#include "base/Errors.h"

namespace venqor::pg {

namespace {

class PipelinedLookup final : public BlockLookup {
public:
    PipelinedLookup(std::shared_ptr<Connection> conn, Record record, LookupKind kind, LookupCall callOf)
        : conn_(std::move(conn))
        , record_(std::move(record))
        , callOf_(std::move(callOf))
        , num_(kind == LookupKind::ByNameBirth ? NumFieldOf(*this) : -1)
        , byName_(kind == LookupKind::ByNameBirth)
    {
    }

    void find(Ticket, std::span<const LookupKey> keys, std::vector<LookupAnswer>& answers) override
    {
        record_.clear();
        answers.assign(keys.size(), {});
        calls_.clear();
        keyOfCall_.clear();
        resultOf_.assign(keys.size(), 0);
        for (std::size_t i = 0; i < keys.size(); ++i) {
            try {
                // A key whose statement cannot be built gets its failure and no call; keyOfCall_
                // maps each call back to its key.
                calls_.push_back(callOf_(keys[i]));
                keyOfCall_.push_back(i);
            } catch (...) {
                answers[i].failure = std::current_exception();
            }
        }
        // A stop or a lost connection ends every lookup not answered yet with its failure.
        std::exception_ptr ended;
        try {
            conn_->pipeline(calls_, results_);
        } catch (...) {
            ended = std::current_exception();
            // With every result null, the loop below gives each call the failure that ended the
            // pipeline.
            results_.clear();
            results_.resize(calls_.size());
        }
        for (std::size_t c = 0; c < calls_.size(); ++c) {
            const std::size_t i = keyOfCall_[c];
            if (!results_[c]) {
                if (ended) {
                    answers[i].failure = ended;
                    continue;
                }
                try {
                    // A statement that failed, or that a failure in its batch aborted, is run once
                    // alone for its own outcome.
                    results_[c] = conn_->execPrepared(calls_[c].statement, calls_[c].values, calls_[c].what);
                } catch (const Interrupted&) {
                    // Kept in ended, so every later unanswered call fails the same way instead of
                    // being run.
                    answers[i].failure = ended = std::current_exception();
                    continue;
                } catch (const ConnectionLost&) {
                    answers[i].failure = ended = std::current_exception();
                    continue;
                } catch (...) {
                    answers[i].failure = std::current_exception();
                    continue;
                }
            }
            // Any row counts as found; resultOf_ is set only for keys that get this far.
            answers[i].found = PQntuples(results_[c].get()) > 0;
            resultOf_[i] = c;
            if (answers[i].found && byName_) {
                try {
                    record_.viewResult(results_[c].get());
                    answers[i].namesakes = NamesakeNumbers(
                        num_, [this](int num) { return record_.integer(num); },
                        [this] { return record_.next(); });
                } catch (...) {
                    answers[i].failure = std::current_exception();
                }
            }
        }
    }

    // Meant for keys that find answered; any other key's resultOf_ stays 0.
    void select(std::size_t i) override { record_.viewResult(results_[resultOf_[i]].get()); }
    // Each key's result takes a few KiB.
    std::size_t maxKeys() const override { return 4096; }

    int fieldIndex(std::string_view name) const override { return record_.fieldIndex(name); }
    std::string_view fieldText(int index) override { return record_.text(index); }
    Date fieldDate(int index) override { return record_.date(index); }
    std::int64_t fieldInt(int index) override { return record_.integer(index); }

private:
    std::shared_ptr<Connection> conn_;
    Record record_;
    LookupCall callOf_;
    const int num_; // the field NUM, for lookups by names and birth date
    const bool byName_;
    std::vector<Call> calls_;
    std::vector<std::size_t> keyOfCall_;
    std::vector<Result> results_;
    std::vector<std::size_t> resultOf_; // the call of each key that was answered
};

} // namespace

std::unique_ptr<BlockLookup> MakeBlockLookup(
    std::shared_ptr<Connection> conn, Record record, LookupKind kind, LookupCall callOf)
{
    return std::make_unique<PipelinedLookup>(std::move(conn), std::move(record), kind, std::move(callOf));
}

} // namespace venqor::pg
