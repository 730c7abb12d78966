// Every non-inline function of Boost.Asio, compiled here once; the sources
// that use Asio see only its declarations.
#include <boost/asio/impl/src.hpp>
