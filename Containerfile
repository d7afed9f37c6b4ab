# The capture command in a container: Debian 12 with the orvantis package
# installed (apt-get brings its run-time libraries, Xvfb and the fonts).
# scripts/build-image.sh builds it after scripts/build-deb.sh:
#   podman build --build-arg PACKAGE=build-deb/orvantis_0.1.0_amd64.deb -t orvantis:0.1.0 .
# By default it runs `orvantis capture`; the arguments of `podman run IMAGE`
# are the command's (`podman run orvantis:0.1.0 -w 375 example.com`), and
# the pictures go to /shots unless -o says otherwise.
FROM debian:12
ARG PACKAGE
COPY ${PACKAGE} /tmp/
RUN apt-get update \
 && DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends \
      "/tmp/$(basename "${PACKAGE}")" fonts-noto-cjk \
 && apt-get clean \
 && rm -rf /var/lib/apt/lists/* /tmp/*.deb
ENV LANG=C.UTF-8 NO_AT_BRIDGE=1
WORKDIR /shots
ENTRYPOINT ["orvantis", "capture"]
CMD ["--help"]
