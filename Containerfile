# The capture command in a container: Debian 12 with the orvantis package
# installed (apt-get brings its run-time libraries, Xvfb and the fonts). The
# package holds the web process extension of --header and --block too
# (/usr/lib/.../orvantis/web-extensions, read-only, readable by any user).
# scripts/build-image.sh builds it after scripts/build-deb.sh:
#   podman build --build-arg PACKAGE=build-deb/orvantis_0.1.0_amd64.deb -t orvantis:0.1.0 .
# By default it runs `orvantis capture`; the arguments of `podman run IMAGE`
# are the command's (`podman run orvantis:0.1.0 -w 375 example.com`), and
# the pictures go to /shots unless -o says otherwise.
#
# The command runs as the user orvantis (uid and gid 10001, no password, no
# login shell), never as root. It writes only to its home folder (the
# engine's caches and data, the fonts' cache), /tmp (the private display's
# socket and lock file) and /shots, so the rest of the image can be mounted
# read-only. docs/capture-job.yaml names the same uid: change both together.
#
# /run/.containerenv is podman's mark of a container. Only where it finds it
# does the engine try bubblewrap before using it for its web process
# sandbox, and run without the sandbox (saying so on standard error) when
# bubblewrap cannot work; elsewhere it starts the web process in bubblewrap
# unchecked and aborts when that fails. Other runtimes, and podman with
# --read-only (a fresh /run), do not write the mark, so the image has it.
# (It is copied from a stage of its own: while a RUN step runs, podman
# mounts its own mark over that path.)
FROM debian:12 AS mark
RUN touch /mark

FROM debian:12
ARG PACKAGE
COPY ${PACKAGE} /tmp/
RUN apt-get update \
 && DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends \
      "/tmp/$(basename "${PACKAGE}")" fonts-noto-cjk tzdata \
 && apt-get clean \
 && rm -rf /var/lib/apt/lists/* /tmp/*.deb \
 && groupadd --gid 10001 orvantis \
 && useradd --uid 10001 --gid 10001 --no-log-init --create-home --home-dir /home/orvantis \
      --shell /usr/sbin/nologin orvantis \
 && install -d -o 10001 -g 10001 -m 0755 /shots
COPY --from=mark /mark /run/.containerenv
ENV LANG=C.UTF-8 NO_AT_BRIDGE=1 HOME=/home/orvantis
# Numeric, so that a cluster can tell it is not root without reading
# /etc/passwd (Kubernetes' runAsNonRoot).
USER 10001:10001
WORKDIR /shots
# Pages reach public addresses only; a run that needs a private one says
# --private-addresses=allow (the last one given counts).
ENTRYPOINT ["orvantis", "capture", "--private-addresses=refuse"]
CMD ["--help"]
