// The editor application as the model sees it: its documents, by index or the active one.
#pragma once

#include <functional>

#include "webhost/oleaddin/QZW.WA.OleAddin.Doc.h"

namespace qzw::wa::oleaddin {

// The document class of an editor: makes the document object of an editor document.
using TQZOleDocumentClass = std::function<std::unique_ptr<TQZOleDocument>(
    IQZOleEnvironment* env, TOleWorker docWorker, TOleWorker appWorker)>;

class TQZOleApplication {
 public:
  TQZOleApplication(IQZOleEnvironment* env, TOleWorker worker)
      : FEnv(env), FWorker(std::move(worker)) {}
  virtual ~TQZOleApplication() = default;
  TQZOleApplication(const TQZOleApplication&) = delete;
  TQZOleApplication& operator=(const TQZOleApplication&) = delete;

  virtual TOleWorker GetActiveDocumentWorker() = 0;
  virtual int32_t GetDocumentCount() = 0;
  // index from 0.
  virtual TOleWorker GetDocumentWorker(int32_t index) = 0;
  virtual TQZOleDocumentClass DocumentClass() = 0;
  // The editor's ID text of a document worker, as its document objects give it; raises when
  // the editor cannot tell.
  virtual WideString GetDocID(const TOleWorker& docWorker) = 0;

  TOleWorker ActiveDocumentWorker() { return GetActiveDocumentWorker(); }
  int32_t DocumentCount() { return GetDocumentCount(); }
  TOleWorker DocumentWorker(int32_t index) { return GetDocumentWorker(index); }
  const TOleWorker& Worker() const noexcept { return FWorker; }
  IQZOleEnvironment* Env() const noexcept { return FEnv; }

 private:
  IQZOleEnvironment* FEnv;
  TOleWorker FWorker;
};

}  // namespace qzw::wa::oleaddin
