// Boost.Asio's and Boost.Beast's own compiled parts, built once here rather than inline
// in every source that uses them (BOOST_ASIO_SEPARATE_COMPILATION and
// BOOST_BEAST_SEPARATE_COMPILATION, set for this layer): web_server.cpp and page_socket.cpp
// keep only their own templates, and this compiles beside them.
#include <boost/asio/impl/src.hpp>
#include <boost/beast/src.hpp>
