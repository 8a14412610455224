#pragma once

#include "editor/editfield.h"
#include "store/choices.h"
#include "store/progress.h"
#include "store/records.h"
#include "store/textfield.h"
#include "store/tickedrows.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <algorithm>
#include <array>
#include <concepts>
#include <cstdint>
#include <functional>
#include <numeric>
#include <type_traits>
#include <unordered_map>
#include <vector>

// What every editor's row holds besides its catalogue record.
struct EditMarks {
    std::uint8_t sc = 0; // delete mark: the row's item goes at the next save
    std::int32_t xh = 0; // order number; only re-ordering reads it
};

// An editor's row: the marks, the catalogue record `info` whose texts the field
// table names and whose LibraryKey() tells its item apart, and savedAlike(),
// whether a save writes two rows alike.
template <class Row>
concept EditRow = std::derived_from<Row, EditMarks> && requires(const Row& a, const Row& b) {
    { LibraryKey(a.info) } -> std::same_as<QByteArray>;
    { a.savedAlike(b) } -> std::same_as<bool>;
};

// How the order-number cell shows a number the user typed: as typed ("007"), or
// in decimal ("7").
enum class OrderCell { AsTyped, Decimal };

// An entry of a search drop-down: its text and the rows it finds.
struct SearchCondition {
    const char* caption;
    std::function<bool(int row)> passes;
};

// A pick list of batch entry: filled on load, and a batch value joins it once.
class PickList {
public:
    PickList() = default;
    explicit PickList(const ChoiceList& filled) : items_(filled.items()) {}
    const QList<QByteArray>& items() const { return items_; }
    void offer(const QByteArray& value) {
        if (!items_.contains(value))
            items_.append(value);
    }

private:
    QList<QByteArray> items_;
};

// What an editor's panel needs of its catalogue whatever its records: loading
// and saving, the field table with the rows' texts, and the marks. Fields are
// numbered in the table's order, which is the list's column order after the
// tick.
class EditCatalogue : public TickedRows {
public:
    // Reads the catalogue; the gauge runs to loadSteps(). Throws AppError when
    // it cannot be read.
    virtual void load(const Progress& progress = {}) = 0;
    virtual int loadSteps() const = 0;
    virtual void clear() = 0;
    // The question before saving; empty when there is none.
    virtual QString saveQuestion() const = 0;
    // Writes the working copy; returns whether any record remains. Memory is
    // not changed: after a save the panel loads again.
    virtual bool save(const Progress& progress = {}) const = 0;
    // The editor's own order; the gauge runs to 3 n.
    virtual void reorder(const Progress& progress = {}) = 0;
    virtual bool modified() const = 0;
    // Puts the loaded record back into the working copy, delete mark and order
    // number included. A row out of range is ignored.
    virtual void restore(int row) = 0;
    // The same for every row; ticks are cleared. The gauge runs to 2 n.
    virtual void restoreAll(const Progress& progress = {}) = 0;

    virtual int fieldCount() const = 0;
    virtual const FieldLook& look(int field) const = 0;
    // How many GBK bytes a Text field holds, and what it holds while nobody
    // entered it.
    virtual int capacity(int field) const = 0;
    virtual QByteArray placeholder(int field) const = 0;
    // GBK text of a list cell; the form shows a Text field's cell too.
    virtual QByteArray cell(int row, int field) const = 0;
    // Why a Text field cannot take a value (a date no calendar has); null
    // when it takes every value.
    using ValueProblem = QString (*)(const QString& value);
    virtual ValueProblem problem(int field) const = 0;
    // The user's typing into a Text field: trimmed, the placeholder when empty,
    // cut to the field; a masked box's value is stored as it is. A value the
    // field refuses (problem()) changes nothing.
    virtual void edit(int row, int field, const QByteArray& typed) = 0;
    // Gives the value, taken as edit() takes it, to every ticked row and
    // returns it. A field with a pick list offers it there, even with no row
    // ticked. A value the field refuses changes nothing and gives an empty text.
    virtual QByteArray batch(int field, const QByteArray& typed) = 0;
    virtual const QList<QByteArray>& choices(int field) const = 0;

    virtual bool marked(int row) const = 0;
    virtual void setMark(int row, bool on) = 0;
    virtual void setAllMarked(bool on, const Progress& progress = {}) = 0;
    virtual int orderNumber(int row) const = 0;
    // The user's typing in the order-number edit: the text trimmed, "0" when
    // empty. A text that is not a whole number changes nothing and gives false.
    virtual bool editOrderNumber(int row, const QByteArray& typed) = 0;
    virtual OrderCell orderShown() const = 0;

    // The row of the item whose files go by `key` in its library (as loaded),
    // or -1; and that key of a row.
    virtual int rowOfItem(const QByteArray& key) const = 0;
    virtual QByteArray itemOf(int row) const = 0;
};

// A catalogue while its editor is open: the records as loaded and the working
// copy being edited, side by side at the same (0-based) row, with the list's
// ticks, and the editor's field table. Only the working copy changes by
// editing; restoring copies from the loaded one; re-ordering moves both
// together.
//
// What an editor keeps beside its rows by row number follows them through the
// protected hooks, which the session calls however it is reached.
template <EditRow Row> class EditSession : public EditCatalogue {
public:
    using Record = std::remove_cvref_t<decltype(std::declval<Row&>().info)>;
    using Field = EditField<Record>;

    EditSession(OrderCell orderCell, const std::vector<Field>& fields)
        : orderCell_(orderCell), fields_(fields), picks_(fields.size()) {}

    const Row& work(int row) const { return at(row).work; }
    const Row& loaded(int row) const { return at(row).loaded; }
    const std::vector<Field>& fields() const { return fields_; }

    int fieldCount() const override { return int(fields_.size()); }
    const FieldLook& look(int field) const override { return fields_[field].look; }
    int capacity(int field) const override {
        const Field& f = fields_[field];
        return f.field ? f.field->text.capacity() : 0;
    }
    QByteArray placeholder(int field) const override {
        const Field& f = fields_[field];
        return f.field ? f.field->placeholder() : QByteArray();
    }

    QByteArray cell(int row, int field) const override {
        const Field& f = fields_[field];
        switch (f.look.kind) {
        case FieldKind::Mark:
            return work(row).sc ? TickText() : QByteArray();
        case FieldKind::Order:
            return orderCell(row);
        case FieldKind::Text:
            return f.field->text.get(work(row).info);
        case FieldKind::Own:
            return f.cell(work(row).info);
        }
        return {};
    }
    // GBK text of a Text field of the working record.
    QByteArray text(int row, int field) const {
        return fields_[field].field->text.get(work(row).info);
    }

    ValueProblem problem(int field) const override {
        const Field& f = fields_[field];
        return f.field ? f.field->problem : nullptr;
    }

    void edit(int row, int field, const QByteArray& typed) override {
        const Field& f = fields_[field];
        const QByteArray value = stored(f, typed);
        if (refused(f, value))
            return;
        written(row, field, value);
        change(row, [&](Row& r) { f.field->text.set(r.info, value); });
    }

    QByteArray batch(int field, const QByteArray& typed) override {
        const Field& f = fields_[field];
        const QByteArray value = stored(f, typed);
        if (refused(f, value))
            return {};
        for (int row = 0; row < count(); ++row)
            if (ticks_[row])
                f.field->text.set(at(row).work.info, value);
        batchWritten(field, value);
        allChanged();
        if (f.look.batch.choices)
            picks_[field].offer(value);
        return value;
    }
    const QList<QByteArray>& choices(int field) const override { return picks_[field].items(); }

    // The search entries of the fields, in the table's order: rows with the
    // field and rows without it.
    std::vector<SearchCondition> fieldConditions() const {
        std::vector<SearchCondition> out;
        for (int field = 0; field < fieldCount(); ++field) {
            const FieldSearch& search = fields_[field].look.search;
            if (search.with)
                out.push_back({search.with, [this, field](int row) {
                                   return has(row, field);
                               }});
            if (search.without)
                out.push_back({search.without, [this, field](int row) {
                                   return !has(row, field);
                               }});
        }
        return out;
    }

    bool marked(int row) const override { return work(row).sc != 0; }
    void setMark(int row, bool on) override {
        at(row).work.sc = on;
        rowChanged(row);
    }
    void setAllMarked(bool on, const Progress& progress = {}) override {
        ProgressGauge gauge(progress, count());
        for (int row = 0; row < count(); ++row) {
            at(row).work.sc = on;
            gauge.at(row + 1);
        }
        allChanged();
        gauge.done(count());
    }
    int remainingCount() const {
        return int(std::count_if(records_.begin(), records_.end(),
                                 [](const Both& r) { return !r.work.sc; }));
    }

    // Whether a save would write anything but what was loaded: a record was
    // changed or marked, or the rows were re-ordered. An edit undone, by
    // restoring or by typing the old text again, is no change.
    bool modified() const override {
        for (int row = 0; row < int(order_.size()); ++row)
            if (order_[row] != row)
                return true;
        return std::any_of(records_.begin(), records_.end(),
                           [](const Both& r) { return !r.work.savedAlike(r.loaded); });
    }

    int orderNumber(int row) const override { return work(row).xh; }
    bool editOrderNumber(int row, const QByteArray& typed) override {
        QByteArray text = TrimText(typed);
        if (text.isEmpty())
            text = "0";
        bool ok = false;
        const int value = text.toInt(&ok);
        if (!ok)
            return false;
        at(row).work.xh = value;
        if (orderCell_ == OrderCell::AsTyped)
            typedOrder_[row] = text;
        rowChanged(row);
        return true;
    }
    OrderCell orderShown() const override { return orderCell_; }
    int rowOfItem(const QByteArray& key) const final {
        for (int row = 0; row < int(order_.size()); ++row)
            if (LibraryKey(at(row).loaded.info) == key)
                return row;
        return -1;
    }
    QByteArray itemOf(int row) const final {
        return valid(row) ? LibraryKey(at(row).loaded.info) : QByteArray();
    }
    QByteArray orderCell(int row) const {
        const auto typed = typedOrder_.find(row);
        return typed != typedOrder_.end() ? typed->second : QByteArray::number(at(row).work.xh);
    }

    void restore(int row) final {
        if (!valid(row))
            return;
        at(row).work = at(row).loaded;
        typedOrder_.erase(row);
        restored(row);
        rowChanged(row);
    }
    void restoreAll(const Progress& progress = {}) final {
        const int n = count();
        ProgressGauge gauge(progress, 2 * n);
        for (int row = 0; row < n; ++row) {
            at(row).work = at(row).loaded;
            gauge.at(row + 1);
        }
        ticks_.assign(n, 0);
        typedOrder_.clear();
        renewed();
        allChanged();
        gauge.done(2 * n);
    }

    // The nearest row above or below `from` that passes; -1 when none.
    int find(int from, bool upward, const std::function<bool(int)>& passes) const {
        if (upward) {
            for (int row = std::min(from, count()) - 1; row >= 0; --row)
                if (passes(row))
                    return row;
        } else {
            for (int row = std::max(from + 1, 0); row < count(); ++row)
                if (passes(row))
                    return row;
        }
        return -1;
    }

    // Changes one working record and tells the list.
    template <class Change> void change(int row, Change change) {
        change(at(row).work);
        rowChanged(row);
    }

protected:
    // Stable re-order of both copies by the working records' keys: rows with
    // equal keys keep their order, as an exchange sort that swaps only on
    // "greater" keeps them. Ticks stay on their row positions or are cleared.
    // The gauge runs to 3 n.
    enum class Ticks { Stay, Clear };
    template <class KeyOf> void reorderBy(KeyOf keyOf, Ticks ticks, const Progress& progress) {
        using Key = decltype(keyOf(at(0).work));
        const int n = count();
        ProgressGauge gauge(progress, 3 * n);
        struct Handle {
            Key key;
            int row;
        };
        std::vector<Handle> handles;
        handles.reserve(n);
        for (int row = 0; row < n; ++row) {
            handles.push_back({keyOf(at(row).work), row});
            gauge.at(row + 1);
        }
        if constexpr (std::is_integral_v<Key> && sizeof(Key) == 4) {
            // Whole numbers go by a stable radix sort, a byte at a time from the
            // lowest and only over the bytes in which they differ: linear in the
            // number of rows.
            std::int64_t low = 0, high = 0;
            if (n > 0) {
                const auto [least, most] = std::minmax_element(
                    handles.begin(), handles.end(),
                    [](const Handle& a, const Handle& b) { return a.key < b.key; });
                low = least->key;
                high = most->key;
            }
            const std::uint32_t span = std::uint32_t(high - low);
            std::vector<Handle> other(handles.size());
            for (int shift = 0; shift < 32 && (span >> shift) != 0; shift += 8) {
                auto digit = [&](const Handle& h) {
                    return (std::uint32_t(std::int64_t(h.key) - low) >> shift) & 0xFFu;
                };
                std::array<int, 257> start{};
                for (const Handle& h : handles)
                    ++start[digit(h) + 1];
                for (int d = 0; d < 256; ++d)
                    start[d + 1] += start[d];
                for (const Handle& h : handles)
                    other[start[digit(h)]++] = h;
                handles.swap(other);
            }
        } else {
            std::stable_sort(handles.begin(), handles.end(),
                             [](const Handle& a, const Handle& b) { return a.key < b.key; });
        }
        gauge.at(2 * n);
        // Only the row order changes: the records stay where they are.
        for (int i = 0; i < n; ++i)
            handles[i].row = order_[handles[i].row];
        for (int i = 0; i < n; ++i)
            order_[i] = handles[i].row;
        if (ticks == Ticks::Clear)
            ticks_.assign(n, 0);
        typedOrder_.clear();
        renewed();
        reset();
        gauge.done(3 * n);
    }

    void start(std::vector<Row> rows) {
        start(int(rows.size()), [&](int i) { return std::move(rows[i]); });
    }
    // The same with row i as make(i) gives it: a large catalogue is then held
    // once less while it loads.
    template <class Make> void start(int n, Make make) {
        records_.clear();
        records_.reserve(n);
        for (int i = 0; i < n; ++i) {
            Row row = make(i);
            records_.emplace_back(row, std::move(row));
        }
        order_.resize(records_.size());
        std::iota(order_.begin(), order_.end(), 0);
        typedOrder_.clear();
        picks_.assign(fields_.size(), PickList());
        restart(int(records_.size()), false);
    }
    void close() { start({}); }

    // The record's texts as they are loaded: trimmed.
    void trimTexts(Record& record) const {
        for (const Field& f : fields_)
            if (f.field)
                f.field->text.set(record, TrimText(f.field->text.get(record)));
    }
    int pickListCount() const {
        return int(std::count_if(fields_.begin(), fields_.end(),
                                 [](const Field& f) { return f.look.batch.choices != nullptr; }));
    }
    // The pick lists of batch entry: each its fixed entries, then the values of
    // the loaded rows in row order. `step` is told of every row of every list.
    void fillPickLists(const std::function<void(int done)>& step = {}) {
        int done = 0;
        for (int field = 0; field < fieldCount(); ++field) {
            const Field& f = fields_[field];
            if (!f.look.batch.choices)
                continue;
            ChoiceList list = f.look.batch.choices();
            for (int row = 0; row < count(); ++row) {
                list.add(f.field->text.get(loaded(row).info));
                if (step)
                    step(++done);
            }
            picks_[field] = PickList(list);
        }
    }

    // The user's edit is about to write `value` into the field of the row,
    // which keeps what fits.
    virtual void written(int /*row*/, int /*field*/, const QByteArray& /*value*/) {}
    // The ticked rows have just taken a batch value.
    virtual void batchWritten(int /*field*/, const QByteArray& /*value*/) {}
    // The row has just been put back as loaded.
    virtual void restored(int /*row*/) {}
    // Every row has just been restored, or the rows re-ordered: nothing kept by
    // row number holds any more.
    virtual void renewed() {}

private:
    static const QByteArray& TickText() {
        static const QByteArray text = ToGbk(QStringLiteral("√"));
        return text;
    }
    static QByteArray stored(const Field& f, const QByteArray& typed) {
        return f.look.form.mask ? typed : TextOrPlaceholder(typed, f.field->placeholder());
    }
    static bool refused(const Field& f, const QByteArray& value) {
        return !f.field->problemOf(FromGbk(value)).isEmpty();
    }
    bool has(int row, int field) const {
        const Field& f = fields_[field];
        switch (f.look.kind) {
        case FieldKind::Mark:
            return work(row).sc != 0;
        case FieldKind::Order:
            return true;
        case FieldKind::Text:
            return f.field->entered(work(row).info);
        case FieldKind::Own:
            return !f.unentered(work(row).info);
        }
        return true;
    }

    OrderCell orderCell_;
    const std::vector<Field>& fields_;
    // A record's working and loaded copies, side by side in catalogue order; the
    // list shows them in `order_`, which is all that re-ordering permutes.
    struct Both {
        Row work, loaded;
    };
    Both& at(int row) { return records_[order_[row]]; }
    const Both& at(int row) const { return records_[order_[row]]; }
    std::vector<Both> records_;
    std::vector<int> order_;
    // The order-number cell shows the text as typed until the row is refilled.
    std::unordered_map<int, QByteArray> typedOrder_;
    std::vector<PickList> picks_;
};
