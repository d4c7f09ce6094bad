/*
 * Maps a failure to user-facing text by rethrowing it and matching known types. A null or
 * unrecognised failure gets the generic text.
 */
#include "base/errors/errors.h"

namespace qorvel {

QString failureText(const std::exception_ptr& error) {
  if (!error) return kGenericFailureText;
  try {
    std::rethrow_exception(error);
  } catch (const ApiException& e) {
    return e.message();
  } catch (const TransportFailure& e) {
    return e.inner().message();
  } catch (const ImageUploadException& e) {
    return e.message();
  } catch (...) {
    return kGenericFailureText;
  }
}

}  // namespace qorvel
