/*
 * Checks MessageStore against a plain std::vector, and checks that MessageListModel stays a valid
 * Qt model while it reads the store in place. The store is changed through append, prepend,
 * replace, remove, removeId and assign. It reports each change with its rowsInserted, rowReplaced
 * and rowsRemoved signals, which the model turns into Qt row signals. The randomised runs use
 * fixed seeds, so any failure repeats and reports the step where it happened.
 */
#include "features/chat/message_list_model.h"
#include "features/chat/message_store.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <random>

namespace qorvel {
namespace {

// Each message belongs to channel c1 and has a body derived from its id, so the final comparison
// can check content as well as order. An empty clientId leaves the field unset.
ChatMessage message(const QString& id, const QString& clientId = {}) {
  ChatMessage m;
  m.id = id;
  m.channelId = QStringLiteral("c1");
  m.body = QStringLiteral("body ") + id;
  if (!clientId.isEmpty()) m.clientId = clientId;
  return m;
}

// Lookups and row order must match a plain list through every mix of appends, prepends,
// replacements (ids and client ids changing, repeated ids) and removals.
TEST(MessageStoreTest, FollowsAPlainListThroughRandomChanges) {
  auto store = std::make_shared<MessageStore>();
  std::vector<ChatMessage> plain;
  // The fixed seed makes the same 4000 operations run every time.
  std::mt19937 random(7);
  const auto pick = [&](int n) { return int(random() % unsigned(n)); };
  // Only 40 ids over 4000 steps makes repeats common, so rowsWithId often has to return several
  // rows.
  const auto someId = [&] { return QStringLiteral("m%1").arg(pick(40)); };
  // A third of the messages get no client id; the rest draw from 30 values, so client ids repeat
  // as well.
  const auto someClientId = [&] { return pick(3) == 0 ? QString() : QStringLiteral("c%1").arg(pick(30)); };
  for (int step = 0; step < 4000; ++step) {
    // The operations split as 0–2 append, 3 prepend, 4–6 replace, 7–8 remove and 9 removeId. An
    // empty list always appends, so pick(plain.size()) below is never called with zero, which
    // would be a modulo by zero.
    const int op = pick(10);
    if (op < 3 || plain.empty()) {
      const ChatMessage m = message(someId(), someClientId());
      store->append(m);
      plain.push_back(m);
    } else if (op < 4) {
      QList<ChatMessage> older;
      // pick(4) yields 0 to 3 and the loop runs while i >= 0, so each prepend adds 1 to 4
      // messages.
      for (int i = pick(4); i >= 0; --i) older.append(message(someId(), someClientId()));
      store->prepend(older);
      plain.insert(plain.begin(), older.begin(), older.end());
    } else if (op < 7) {
      const int row = pick(int(plain.size()));
      // Half the replacements keep the row's id and half take a random one. The store's id index
      // must handle both an unchanged key and a key that moves.
      const ChatMessage m = message(pick(2) ? plain[std::size_t(row)].id : someId(), someClientId());
      store->replace(row, m);
      plain[std::size_t(row)] = m;
    } else if (op < 9) {
      const int row = pick(int(plain.size()));
      store->remove(row);
      plain.erase(plain.begin() + row);
    } else {
      const QString id = someId();
      store->removeId(id);
      std::erase_if(plain, [&](const ChatMessage& m) { return m.id == id; });
    }
    ASSERT_EQ(store->size(), int(plain.size()));
    for (int probe = 0; probe < 3; ++probe) {
      const QString id = someId();
      // Probe client ids are never empty, unlike some stored ones, so the empty case is checked on
      // its own below.
      const QString cid = QStringLiteral("c%1").arg(pick(30));
      std::vector<int> byId, byClient;
      for (int i = 0; i < int(plain.size()); ++i) {
        if (plain[std::size_t(i)].id == id) byId.push_back(i);
        if (plain[std::size_t(i)].clientId == cid) byClient.push_back(i);
      }
      ASSERT_EQ(store->rowsWithId(id), byId) << "step " << step;
      ASSERT_EQ(store->rowsWithClientId(cid), byClient) << "step " << step;
      ASSERT_EQ(store->firstWithId(id), byId.empty() ? std::nullopt : std::optional(byId[0]));
      std::optional<int> either;
      if (!byId.empty()) either = byId[0];
      // The expected answer is the lower of the first id row and the first client-id row. For
      // example, id rows {5, 9} and client-id rows {2} give 2.
      if (!byClient.empty() && (!either || byClient[0] < *either)) either = byClient[0];
      ASSERT_EQ(store->firstWithIdOrClientId(id, cid), either) << "step " << step;
      // An empty client id must add nothing, so the combined lookup reduces to firstWithId.
      ASSERT_EQ(store->firstWithIdOrClientId(id, QString()), store->firstWithId(id));
    }
  }
  // The per-step probes check lookups and size only. This final pass checks row order and body
  // content against the plain list.
  for (int i = 0; i < int(plain.size()); ++i) {
    EXPECT_EQ(store->at(i).message().id, plain[std::size_t(i)].id);
    EXPECT_EQ(store->at(i).message().body, plain[std::size_t(i)].body);
  }
}

TEST(MessageStoreTest, SnapshotsStayAsTheyWereAndChangesNameTheirRows) {
  auto store = std::make_shared<MessageStore>();
  store->assign({message("a"), message("b")});
  // A snapshot taken before the changes must keep its two rows however the store changes
  // afterwards.
  const auto before = store->view().snapshot();
  QSignalSpy inserted(store.get(), &MessageStore::rowsInserted);
  QSignalSpy replaced(store.get(), &MessageStore::rowReplaced);
  QSignalSpy removed(store.get(), &MessageStore::rowsRemoved);
  store->prepend({message("o1"), message("o2")});
  store->replace(3, message("b2"));
  store->remove(0);
  ASSERT_EQ(inserted.size(), 1);
  // The arguments read as first row and count: two rows inserted at 0, in one signal for the whole
  // prepend.
  EXPECT_EQ(inserted[0], QVariantList({0, 2}));
  // After the prepend the rows are o1, o2, a, b, so b sits at row 3.
  EXPECT_EQ(replaced[0], QVariantList({3, false}));  // "b" became "b2"
  // One row removed at 0, which is o1.
  EXPECT_EQ(removed[0], QVariantList({0, 1}));
  ASSERT_EQ(before->size(), 2);
  EXPECT_EQ(before->at(1).id, "b");
  EXPECT_EQ(store->view().ids(), QStringList({"o2", "a", "b2"}));
}

// Collects each row's IdRole value in order, for comparison with the store's ids.
QStringList modelIds(const MessageListModel& model) {
  QStringList ids;
  for (int row = 0; row < model.rowCount(); ++row) {
    ids.append(model.index(row).data(MessageListModel::IdRole).toString());
  }
  return ids;
}

// The model reads rows from the store in place: through every kind of change it must
// stay a consistent Qt model (checked by Qt's own tester on each signal), show the
// store's rows, read a row about to go while it is still there, and never reset.
TEST(MessageListModelTest, FollowsTheStoreThroughRandomChangesWithoutResetting) {
  auto store = std::make_shared<MessageStore>();
  store->assign({message("a", "ca"), message("b", "cb")});
  MessageListModel model(*store);
  // Fatal mode aborts at the first inconsistency, so the failing step is the one that broke the
  // model.
  QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
  QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
  QStringList leaving;
  // The slot reads the model while the rows are still present. This shows the model serves a
  // leaving row until the removal is done.
  QObject::connect(&model, &QAbstractItemModel::rowsAboutToBeRemoved, &model,
                   [&](const QModelIndex&, int first, int last) {
                     for (int row = first; row <= last; ++row) {
                       leaving.append(model.index(row).data(MessageListModel::IdRole).toString());
                     }
                   });
  std::mt19937 random(11);
  const auto pick = [&](int n) { return int(random() % unsigned(n)); };
  for (int step = 0; step < 1500; ++step) {
    // The operations split as 0–3 append, 4 prepend, 5–7 replace, 8–9 remove and 10 removeId. 11
    // assigns three fixed rows, but only one time in 20.
    const int op = pick(12);
    const QString id = QStringLiteral("m%1").arg(pick(60));
    if (op < 4 || store->isEmpty()) {
      // The client id c<step> is unique to each append.
      store->append(message(id, QStringLiteral("c%1").arg(step)));
    } else if (op < 5) {
      store->prepend({message(id), message(id + QStringLiteral("x"))});
    } else if (op < 8) {
      const int row = pick(store->size());
      // The same id half of the time (an edit), else another (a confirmation).
      const QString before = store->at(row).id();
      const QString after = pick(2) ? before : id;
      // Cleared here so only removals caused by this replacement are seen.
      leaving.clear();
      // A measured height of 50 lets the check after the replacement prove the height went back to
      // -1.
      model.setHeight(row, 50);
      const quint32 stamp = model.row(row).stamp;
      store->replace(row, message(after));
      // A replacement that changes the id is reported as the old row removed, read while it was
      // still there. Keeping the id removes nothing.
      ASSERT_EQ(leaving, after == before ? QStringList() : QStringList{before}) << "step " << step;
      ASSERT_EQ(model.row(row).height, -1) << "a replaced row is measured again";
      ASSERT_NE(model.row(row).stamp, stamp) << "and painted anew";
    } else if (op < 10) {
      const int row = pick(store->size());
      const QString going = store->at(row).id();
      leaving.clear();
      store->remove(row);
      ASSERT_EQ(leaving, QStringList{going}) << "step " << step;
    } else if (op < 11) {
      store->removeId(id);
    } else if (pick(20) == 0) {
      // Even replacing every row must go through row signals, never a model reset.
      store->assign({message("a"), message("b"), message("c")});
    }
    ASSERT_EQ(modelIds(model), store->view().ids()) << "step " << step;
  }
  EXPECT_EQ(resets.size(), 0);
}

}  // namespace
}  // namespace qorvel
