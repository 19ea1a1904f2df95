# Build-time settings. Each has a working default; an operator overrides them with -D.
# The five secret ones reach the program only as cipher texts (see tools/gen-settings).
set(QUIVANDRA_KEY_TEXT "Qv7tR2kLm9X" CACHE STRING "Cipher key text: 11 ASCII letters and digits")
set(QUIVANDRA_DB_USER "QUIVANDRA" CACHE STRING "Database user name")
set(QUIVANDRA_DB_PASSWORD "trucos21" CACHE STRING "Database password")
set(QUIVANDRA_HTTP_USER "quivandra_21" CACHE STRING "Update server user name")
set(QUIVANDRA_HTTP_PASSWORD "claveTrucos" CACHE STRING "Update server password")
set(QUIVANDRA_UPDATE_SERVER "http://127.0.0.1:8421/quivandra/" CACHE STRING "Update server base address (ends in /)")
set(QUIVANDRA_IMAGE_HOST "http://127.0.0.1:8421/" CACHE STRING "Image host base address (ends in /)")
set(QUIVANDRA_SITE_HOME "http://www.quivandra.example/" CACHE STRING "Web site home address")
set(QUIVANDRA_SITE_NAME "www.quivandra.example" CACHE STRING "Web site display name")
set(QUIVANDRA_SITE_HOST "quivandra.example" CACHE STRING "Web site host name")
set(QUIVANDRA_REGIONAL_SITE "http://es.quivandra.example/" CACHE STRING "Regional web site address")

if(NOT QUIVANDRA_KEY_TEXT MATCHES "^[A-Za-z0-9][A-Za-z0-9][A-Za-z0-9][A-Za-z0-9][A-Za-z0-9][A-Za-z0-9][A-Za-z0-9][A-Za-z0-9][A-Za-z0-9][A-Za-z0-9][A-Za-z0-9]$")
  message(FATAL_ERROR "QUIVANDRA_KEY_TEXT must be 11 ASCII letters and digits")
endif()
